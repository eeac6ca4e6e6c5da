// The model (DGeode) and its meshes (DGeob): KMF reading and writing, material lookup, bounding
// boxes, scaling and plain-OpenGL painting.
#include "render/geode.h"

#include "render/geobbuffers.h"
#include "render/kmfio.h"
#include "render/material.h"
#include "vireo/file.h"
#include "vireo/log.h"

#include "vireo/gl.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using kmf::TagIs;
using kmf::TagText;

// ---- Boxes ----

void DBox::Clear()
{
    for (int i = 0; i < 3; i++)
        min[i] = max[i] = 0;
}

void DBox::Merge(const DBox &o)
{
    // Each side moves outwards only, so the result covers both boxes. The box merged into must
    // already hold something meaningful or be inverted, as DGeode::GetBoundingBox prepares it.
    for (int i = 0; i < 3; i++)
    {
        if (o.min[i] < min[i])
            min[i] = o.min[i];
        if (o.max[i] > max[i])
            max[i] = o.max[i];
    }
}

void DBox::GetCenter(float out[3]) const
{
    for (int i = 0; i < 3; i++)
        out[i] = (min[i] + max[i]) * 0.5f;
}

// Half the box's diagonal, which is the radius of the sphere around GetCenter that encloses the
// box. A box of 2 by 4 by 4 has a diagonal of 6 and so a radius of 3.
float DBox::GetRadius() const
{
    float dx = max[0] - min[0], dy = max[1] - min[1], dz = max[2] - min[2];
    return 0.5f * sqrtf(dx * dx + dy * dy + dz * dz);
}

// ---- Geob ----

DGeob::DGeob(DGeode *owner)
    : flags(0), header2(0), materialIndex(0), vertices(nullptr), vertexCount(0), indices(nullptr), indexCount(0),
      normals(nullptr), normalCount(0), tverts(nullptr), tvertCount(0), vcols(nullptr), vcolCount(0), bursts(0),
      geode(owner), buffers(nullptr), generation(0)
{
    memset(burstStart, 0, sizeof(burstStart));
    memset(burstCount, 0, sizeof(burstCount));
    memset(burstMaterial, 0, sizeof(burstMaterial));
    memset(burstVPP, 0, sizeof(burstVPP));
}

DGeob::~DGeob()
{
    FreeArrays();
}

// Deleting buffer objects calls into OpenGL, so this, and with it the destructor, needs the
// context that holds them to be current. Clearing the pointer makes a second call harmless.
void DGeob::ReleaseBuffers()
{
    DReleaseGeobBuffers(buffers);
    buffers = nullptr;
}

void DGeob::FreeArrays()
{
    ReleaseBuffers();
    ArraysChanged();
    // The arrays come from malloc and calloc in AllocRead and AllocZero, so they go back with
    // free. Any array handed to a geob from elsewhere must be allocated the same way.
    free(vertices);
    free(indices);
    free(normals);
    free(tverts);
    free(vcols);
    vertices = nullptr;
    indices = nullptr;
    normals = nullptr;
    tverts = nullptr;
    vcols = nullptr;
    vertexCount = indexCount = normalCount = tvertCount = vcolCount = 0;
}

namespace {

const char *GeodeName(const DGeode *g)
{
    return g ? g->GetName() : "?";
}

// Bytes left between the file position and its end.
int64_t Remaining(QFile *f)
{
    int64_t left = (int64_t)f->GetSize() - f->Tell();
    // A skipped chunk may have moved the position beyond the end. That counts as nothing left, so
    // CheckCount then refuses a chunk with entries in it.
    return left < 0 ? 0 : left;
}

// Checks a count read from the file before anything is allocated for it: negative counts are
// refused, so are counts whose data would not fit in the 32-bit sizes of the format or could
// not be in the rest of the file. Reports and returns false on refusal.
bool CheckCount(QFile *f, const DGeode *g, const char *tag, int32_t n, int64_t bytesPerEntry)
{
    if (n < 0)
    {
        QWarn("KMF '%s': negative count %d in '%s' chunk", GeodeName(g), n, TagText(tag).text);
        return false;
    }
    // The product is formed in 64 bits: 200,000,000 vertices of 12 bytes make 2,400,000,000, which
    // would wrap in 32 bits but is refused here. Callers rely on this limit when they compute byte
    // counts such as n * 12 in plain int.
    int64_t bytes = (int64_t)n * bytesPerEntry;
    if (bytes > 0x7fffffff)
    {
        QWarn("DGeob:ImportKMF(%s); out of memory", GeodeName(g));
        return false;
    }
    if (bytes > Remaining(f))
    {
        QWarn("KMF '%s': '%s' chunk of %d entries runs past the end of the file", GeodeName(g), TagText(tag).text,
              n);
        return false;
    }
    return true;
}

// Skips an unknown chunk's body. A negative length would seek backwards and could loop
// forever, so it is refused.
bool SkipChunk(QFile *f, const DGeode *g, const char *tag, int32_t len)
{
    if (len < 0)
    {
        QWarn("KMF '%s': negative length %d of chunk '%s'", GeodeName(g), len, TagText(tag).text);
        return false;
    }
    // Mode 2 moves relative to the current position, mode 0 to an absolute one.
    f->Seek(len, 2);
    return true;
}

// A zero-filled array of n entries of the given size (at least one byte).
void *AllocZero(int64_t n, int64_t size)
{
    int64_t bytes = n * size;
    // With at least one byte asked for, a null result means that memory ran out and never that the
    // array was empty.
    if (bytes < 1)
        bytes = 1;
    return calloc(1, (size_t)bytes);
}

// An array of n entries of the given size (at least one byte) filled with 'bytes' bytes from
// the file; everything the file did not deliver is zero. Only the part that is not read is
// cleared, so large arrays are written once.
void *AllocRead(QFile *f, int64_t n, int64_t size, int32_t bytes)
{
    int64_t total = n * size;
    if (total < 1)
        total = 1;
    uint8_t *p = (uint8_t *)malloc((size_t)total);
    if (!p)
        return nullptr;
    int32_t got = bytes > 0 ? f->Read(p, bytes) : 0;
    // A failed read counts as nothing delivered, so the whole array is zeroed instead of keeping
    // what malloc left in it.
    if (got < 0)
        got = 0;
    memset(p + got, 0, (size_t)(total - got));
    return p;
}

// Grows a per-vertex array to 'need' entries, zero-filling the new ones. False without memory.
bool GrowArray(float *&arr, int32_t have, int32_t need, int per)
{
    // An absent array counts as success and stays absent; only arrays that exist are padded.
    if (!arr || have >= need)
        return true;
    float *bigger = (float *)AllocZero(need, (int64_t)per * 4);
    if (!bigger)
        return false;
    if (have > 0)
        memcpy(bigger, arr, (size_t)have * per * 4);
    // The old array is freed only after its contents are copied. If the allocation fails, arr is
    // unchanged and still owned by the geob.
    free(arr);
    arr = bigger;
    return true;
}

} // namespace

bool DGeob::ImportKMF(QFile *file)
{
    // The old geometry goes first, so a failed import does not bring it back. Arrays read before a
    // failure stay in the geob and are freed with it.
    FreeArrays();
    bursts = 0;
    const char *gname = GeodeName(geode);
    char tag[4];
    int32_t len = 0;
    kmf::ReadTag(file, tag);
    kmf::ReadInt(file, len);
    if (TagIs(tag, "GOB0"))
    {
        // The record is stepped over but still reported as a failure, on which DGeode::ImportKMF
        // stops reading the file.
        SkipChunk(file, geode, tag, len);
        return false;
    }

    // Allocated sizes (entries) of the per-vertex arrays, which may exceed their counts.
    int32_t normalCap = 0, tvertCap = 0, vcolCap = 0;
    auto outOfMemory = [&]() {
        QWarn("DGeob:ImportKMF(%s); out of memory", gname);
        return false;
    };

    // Reads a per-vertex array chunk: count n, then n entries of 'per' floats. The array holds
    // at least as many entries as the vertices read so far.
    auto readPerVertex = [&](const char *warnText, float *&arr, int32_t &count, int32_t &cap, int per) {
        int32_t n = 0;
        kmf::ReadInt(file, n);
        if (!CheckCount(file, geode, tag, n, (int64_t)per * 4))
            return false;
        // A repeated chunk replaces the array of the earlier one. The count and capacity are set
        // along with it, so the early return for an empty chunk leaves all three consistent.
        free(arr);
        arr = nullptr;
        count = n;
        cap = 0;
        if (n == 0)
            return true;
        int32_t entries = n;
        if (n < vertexCount)
        {
            QWarn(warnText, gname, n, vertexCount);
            // The array is made long enough for the vertices and the missing entries stay zero.
            // With 3 normals for 5 vertices, 60 bytes are allocated, 36 are read and the last 24
            // are zeros.
            entries = vertexCount;
        }
        arr = (float *)AllocRead(file, entries, (int64_t)per * 4, n * per * 4);
        if (!arr)
            return outOfMemory();
        // The capacity is what was allocated, while count still holds the number from the file.
        // GrowArray needs the capacity to know how much it may copy and whether the array is long
        // enough.
        cap = entries;
        kmf::FixOrder32(arr, (size_t)n * per);
        return true;
    };

    for (;;)
    {
        // A file that ends before GEND is treated as if the record ended there, and what was read
        // so far still goes through the repairs after the loop.
        if (!kmf::ReadTag(file, tag) || TagIs(tag, "GEND"))
            break;
        // The length is used only to skip unknown chunks. Known chunks are read by the counts
        // inside them, whatever their length says.
        if (!kmf::ReadInt(file, len))
            break;
        if (TagIs(tag, "GHDR"))
        {
            kmf::ReadInt(file, flags);
            kmf::ReadInt(file, header2);
            kmf::ReadInt(file, materialIndex);
        }
        else if (TagIs(tag, "INDI"))
        {
            int32_t n = 0;
            kmf::ReadInt(file, n);
            if (!CheckCount(file, geode, tag, n, 2))
                return false;
            free(indices);
            indices = nullptr;
            indexCount = n;
            if (n == 0)
                QWarn("Geode %s has empty index geob; better to remove it.", gname);
            // Even an empty chunk gets a one-byte allocation, so indices can be non-null while
            // indexCount is 0. Code that reads indices has to test the count too.
            indices = (uint16_t *)AllocRead(file, n, 2, n * 2);
            if (!indices)
            {
                indexCount = 0;
                return outOfMemory();
            }
            kmf::FixOrder16(indices, (size_t)n);
        }
        else if (TagIs(tag, "VERT"))
        {
            int32_t n = 0;
            kmf::ReadInt(file, n);
            if (!CheckCount(file, geode, tag, n, 12))
                return false;
            free(vertices);
            vertices = nullptr;
            vertexCount = n;
            if (n == 0)
                QWarn("Geode %s has empty vertex (VERT) chunk; better to remove it.", gname);
            // Room for one vertex at least: an index zeroed as bad still addresses vertex 0.
            vertices = (float *)AllocRead(file, n > 0 ? n : 1, 12, n * 12);
            if (!vertices)
            {
                // A count must not outlive its array: later code takes a positive count as a
                // promise that the entries exist.
                vertexCount = 0;
                return outOfMemory();
            }
            kmf::FixOrder32(vertices, (size_t)n * 3);
        }
        else if (TagIs(tag, "NORM"))
        {
            if (!readPerVertex("Geode %s doesn't have enough normals (%d, need %d)", normals, normalCount, normalCap,
                               3))
                return false;
        }
        else if (TagIs(tag, "VCOL"))
        {
            if (!readPerVertex("Geode %s doesn't have enough vertex colors (%d, need %d)", vcols, vcolCount, vcolCap,
                               3))
                return false;
        }
        else if (TagIs(tag, "TVER"))
        {
            if (geode && strcmp(geode->GetName(), "wheel-lf.kmf") == 0)
            {
                // Peek at the count for the message; readPerVertex reads it again.
                int32_t n = 0;
                int32_t at = file->Tell();
                kmf::ReadInt(file, n);
                // Back to the absolute position before the count, otherwise readPerVertex would
                // take the first coordinate for it.
                file->Seek(at, 0);
                QDebug("wheel; TVER %d v's, vertices=%d, indices=%d\n", n, vertexCount, indexCount);
            }
            if (!readPerVertex("Geode %s doesn't have enough tvertices (%d, need %d)", tverts, tvertCount, tvertCap,
                               2))
                return false;
        }
        else if (TagIs(tag, "BRST"))
        {
            int32_t b = 0;
            kmf::ReadInt(file, b);
            // A burst takes 16 bytes: one 4-byte value in each of the four tables.
            if (!CheckCount(file, geode, tag, b, 16))
                return false;
            int32_t keep = b;
            if (b > MAX_BURSTS)
            {
                QWarn("DGeob:ImportKMF(%s); %d bursts but max=%d", gname, b, MAX_BURSTS);
                keep = MAX_BURSTS;
            }
            bursts = keep;
            int32_t *tables[4] = {burstStart, burstCount, burstMaterial, burstVPP};
            // The file holds the tables one after the other: all starts, then all counts,
            // materials and vpp values. Surplus bursts are therefore skipped after each table and
            // not once at the end. With two bursts too many, that is 8 bytes four times; otherwise
            // the next table would be read from the wrong place.
            for (int t = 0; t < 4; t++)
            {
                for (int i = 0; i < keep; i++)
                    kmf::ReadInt(file, tables[t][i]);
                if (b > keep)
                    file->Seek((b - keep) * 4, 2);
            }
        }
        else
        {
            QWarn("Skipping unknown geob chunk '%s' of length %d (geode %s)\n", TagText(tag).text, len, gname);
            if (!SkipChunk(file, geode, tag, len))
                return false;
        }
    }

    // No per-vertex array may be shorter than the vertex count: a chunk read before VERT was
    // sized by its own count.
    if (!GrowArray(normals, normalCap, vertexCount, 3) || !GrowArray(vcols, vcolCap, vertexCount, 3) ||
        !GrowArray(tverts, tvertCap, vertexCount, 2))
        return outOfMemory();
    // A present array's count is its length, so users can trust count >= vertex count.
    auto length = [&](const float *arr, int32_t cap) { return arr ? (cap > vertexCount ? cap : vertexCount) : 0; };
    // The counts from the file are replaced by the padded lengths. If NORM with 3 entries came
    // before VERT with 5, the array has just been grown to 5 and normalCount becomes 5.
    normalCount = length(normals, normalCap);
    vcolCount = length(vcols, vcolCap);
    tvertCount = length(tverts, tvertCap);
    if (indexCount > 0 && !vertices)
    {
        // Indices without any vertex chunk: every index is bad and becomes 0, so vertex 0 must
        // exist.
        vertices = (float *)AllocZero(1, 12);
        if (!vertices)
            return outOfMemory();
    }

    // This has to wait until all chunks are read, because INDI may come before VERT. With 5
    // vertices, the valid indices are 0 to 4, and a 7 becomes 0. Afterwards no index points
    // outside the vertex array, which drawing relies on.
    for (int i = 0; i < indexCount; i++)
    {
        if ((int32_t)indices[i] >= vertexCount)
        {
            QWarn("Geode %s has bad indices in geob (index[%d]=%d>%d vertices.", gname, i, indices[i], vertexCount);
            indices[i] = 0;
        }
    }
    return true;
}

bool DGeob::ExportKMF(QFile *file) const
{
    kmf::Writer w;
    WriteKMF(w);
    return w.Flush(file);
}

void DGeob::WriteKMF(kmf::Writer &w) const
{
    // Begin returns a handle that End needs to close the same chunk. Inner chunks must be ended
    // before the record around them.
    size_t rec = w.Begin("GOB1");
    size_t c = w.Begin("GHDR");
    w.Int(flags);
    w.Int(header2);
    w.Int(materialIndex);
    w.End(c);
    // The vertices are written ahead of the per-vertex arrays, so on reading back the vertex count
    // is known when those arrays are sized.
    if (vertices)
    {
        c = w.Begin("VERT");
        w.Int(vertexCount);
        w.Floats(vertices, (size_t)vertexCount * 3);
        w.End(c);
    }
    if (normals && normalCount > 0)
    {
        c = w.Begin("NORM");
        w.Int(normalCount);
        w.Floats(normals, (size_t)normalCount * 3);
        w.End(c);
    }
    if (tverts && tvertCount > 0)
    {
        c = w.Begin("TVER");
        w.Int(tvertCount);
        w.Floats(tverts, (size_t)tvertCount * 2);
        w.End(c);
    }
    if (vcols && vcolCount > 0)
    {
        c = w.Begin("VCOL");
        w.Int(vcolCount);
        w.Floats(vcols, (size_t)vcolCount * 3);
        w.End(c);
    }
    if (indices)
    {
        c = w.Begin("INDI");
        w.Int(indexCount);
        w.Shorts(indices, (size_t)indexCount);
        w.End(c);
    }
    c = w.Begin("BRST");
    w.Int(bursts);
    const int32_t *tables[4] = {burstStart, burstCount, burstMaterial, burstVPP};
    // Table by table, not burst by burst, because ImportKMF reads them in that order.
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < bursts; i++)
            w.Int(tables[t][i]);
    w.End(c);
    // The end tag is written before the record is closed, so it lies inside the GOB1 record.
    w.Tag("GEND");
    w.End(rec);
}

DMaterial *DGeob::GetShaderMaterial() const
{
    // The first burst stands for the whole geob; without bursts, submaterial 0 is asked for.
    return GetMaterial(bursts > 0 ? burstMaterial[0] : 0);
}

DMaterial *DGeob::GetMaterial(int subId) const
{
    if (!geode || geode->materialCount <= 0)
        return nullptr;
    // The index comes straight from the file and is not checked on import, so it is checked here.
    // The bound is the size of the array and not materialCount: unused slots are null and are
    // caught by the next test.
    if (materialIndex < 0 || materialIndex >= DGeode::MAX_MATERIALS)
        return nullptr;
    DMaterial *m = geode->materials[materialIndex];
    if (!m)
        return nullptr;
    if (m->subCount > 0)
    {
        if (subId < 0)
            subId = 0;
        // A submaterial id that is too high falls back to the last one: id 5 with 3 submaterials
        // gives number 2. The result can still be null if that slot is, so callers test it.
        if (subId >= m->subCount)
            subId = m->subCount - 1;
        return m->subMaterials[subId];
    }
    return m;
}

void DGeob::GetBoundingBox(DBox &box) const
{
    if (vertexCount <= 0 || !vertices)
    {
        box.Clear();
        return;
    }
    for (int i = 0; i < 3; i++)
    {
        // The box starts inside out, so the first vertex sets both limits on each axis. This holds
        // for coordinates between -99999 and 99999.
        box.min[i] = 99999.0f;
        box.max[i] = -99999.0f;
    }
    for (int v = 0; v < vertexCount; v++)
    {
        const float *p = vertices + 3 * v;
        for (int i = 0; i < 3; i++)
        {
            if (p[i] < box.min[i])
                box.min[i] = p[i];
            if (p[i] > box.max[i])
                box.max[i] = p[i];
        }
    }
}

void DGeob::ScaleVertices(float sx, float sy, float sz)
{
    if (sx == 0 && sy == 0 && sz == 0)
        QWarn("DGeob:ScaleVertices() scaling by 0; model will be invisible");
    if (!vertices)
        return;
    // Scaling leaves the counts as they were, so a comparison of counts would not notice that
    // uploaded vertices are out of date. The buffers are dropped before the values change.
    ReleaseBuffers();
    ArraysChanged();
    for (int v = 0; v < vertexCount; v++)
    {
        vertices[3 * v] *= sx;
        vertices[3 * v + 1] *= sy;
        vertices[3 * v + 2] *= sz;
    }
}

// Draws the bursts from client memory. Arrays are switched on when first needed and remembered in
// the four flags, so the end switches off just those that were used. DGeode::Paint calls this
// twice, and DGF_TRANSPARENT_PASS in flags tells the second round from the first.
void DGeob::Paint()
{
    bool vertexOn = false, normalOn = false, texOn = false, colorOn = false;
    for (int i = 0; i < bursts; i++)
    {
        DMaterial *mat = GetMaterial(burstMaterial[i]);
        if (!mat)
        {
            QWarn("DGeob::Paint(); no material in burst %d", i);
            continue;
        }
        if ((flags & DGF_TRANSPARENT_PASS) && !mat->IsTransparent())
            continue;
        if (!vertices)
            continue;
        if (!vertexOn)
        {
            glEnableClientState(GL_VERTEX_ARRAY);
            vertexOn = true;
        }
        int passes = mat->passCount;
        for (int j = 0; j < passes; j++)
        {
            // The material sets up its pass before the depth and blend states below, so those have
            // the last word. A pass it declines is skipped whole, without FinishPaint.
            if (!mat->PrepareToPaint(j))
                continue;
            if (mat->IsTransparent())
                glDepthMask(GL_FALSE);
            else
            {
                // With several passes the last one does not write depth. For 3 passes, numbers 0
                // and 1 write it and number 2 does not; a single pass does.
                glDepthMask((passes > 1 && j == passes - 1) ? GL_FALSE : GL_TRUE);
                if (passes > 1)
                {
                    // The first pass lays down the base colour, so nothing behind it may blend in.
                    if (j == 0)
                        glDisable(GL_BLEND);
                    else
                    {
                        // Later passes cover the same triangles again. A negative factor pulls
                        // them towards the viewer, more for each pass (-1, then -2), so that they
                        // are not lost to equal or slightly larger depths.
                        glPolygonOffset((float)-j, 0.0f);
                        glEnable(GL_POLYGON_OFFSET_FILL);
                    }
                }
            }

            // These are addresses in client memory, so no array buffer may be bound here: OpenGL
            // would take them as offsets into it.
            glVertexPointer(3, GL_FLOAT, 0, vertices);
            if (normals)
            {
                glEnableClientState(GL_NORMAL_ARRAY);
                normalOn = true;
                glNormalPointer(GL_FLOAT, 0, normals);
            }
            else if (normalOn)
            {
                glDisableClientState(GL_NORMAL_ARRAY);
                normalOn = false;
            }
            if (tverts)
            {
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                texOn = true;
                glTexCoordPointer(2, GL_FLOAT, 0, tverts);
            }
            if (vcols)
            {
                glEnableClientState(GL_COLOR_ARRAY);
                colorOn = true;
                glColorPointer(3, GL_FLOAT, 0, vcols);
                // With lighting on, OpenGL normally takes the colour from the material and ignores
                // the vertex colours.
                glDisable(GL_LIGHTING);
            }

            // Burst values count in thirds (quarters) of an index; they are clamped to the
            // index array so a bad burst cannot make OpenGL read past it.
            int vpp = burstVPP[i];
            if (vpp == 3 || vpp == 4)
            {
                // With vpp 3, a start of 36 and a count of 90 mean 30 indices from index 12 on,
                // which is 10 triangles. If the geob has only 40 indices, the count is cut to 28.
                int64_t start = burstStart[i] / vpp;
                int64_t count = burstCount[i] / vpp;
                if (start < 0)
                    start = 0;
                if (start > indexCount)
                    start = indexCount;
                if (count < 0)
                    count = 0;
                // start is already within 0 and indexCount, so this difference cannot be negative.
                if (count > indexCount - start)
                    count = indexCount - start;
                if (count > 0 && indices)
                    glDrawElements(vpp == 3 ? GL_TRIANGLES : GL_QUADS, (GLsizei)count, GL_UNSIGNED_SHORT,
                                   indices + start);
            }
            else
                QWarn("DGeob; draw poly NYI\n");

            mat->FinishPaint(j);
        }
        // Depth writes must be on again when the burst is done: clearing the depth buffer also
        // obeys this mask.
        glDepthMask(GL_TRUE);
        if (passes > 1)
        {
            // The offset is global OpenGL state and would otherwise shift whatever is drawn next.
            glPolygonOffset(0, 0);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }
    if (vertexOn)
        glDisableClientState(GL_VERTEX_ARRAY);
    if (normalOn)
        glDisableClientState(GL_NORMAL_ARRAY);
    if (texOn)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (colorOn)
        glDisableClientState(GL_COLOR_ARRAY);
}

// ---- Geode ----

DGeode::DGeode(const char *n) : name(n ? n : ""), materialCount(0), geobCount(0)
{
    // The slots must be null from the start, because Clear deletes all of them and not just those
    // below the counts.
    memset(materials, 0, sizeof(materials));
    memset(geobs, 0, sizeof(geobs));
}

DGeode::~DGeode()
{
    Clear();
}

void DGeode::Clear()
{
    for (int i = 0; i < MAX_MATERIALS; i++)
    {
        delete materials[i];
        materials[i] = nullptr;
    }
    for (int i = 0; i < MAX_GEOBS; i++)
    {
        delete geobs[i];
        geobs[i] = nullptr;
    }
    materialCount = 0;
    geobCount = 0;
}

// On success the geode owns the material and deletes it in Clear. On false it stays with the
// caller.
bool DGeode::AddMaterial(DMaterial *m)
{
    if (!m || materialCount >= MAX_MATERIALS)
        return false;
    materials[materialCount++] = m;
    return true;
}

bool DGeode::AddGeob(DGeob *g)
{
    if (!g || geobCount >= MAX_GEOBS)
        return false;
    // The geob looks up its materials through this pointer. As in AddMaterial, ownership passes
    // only when true is returned.
    g->geode = this;
    geobs[geobCount++] = g;
    return true;
}

bool DGeode::ImportKMF(QFile *file)
{
    // This comes before the null test, so a null file also leaves the model empty.
    Clear();
    if (!file)
        return false;
    char tag[4];
    int32_t len = 0;
    if (!kmf::ReadTag(file, tag) || !TagIs(tag, "KMF1"))
        return false;
    kmf::ReadInt(file, len);
    kmf::ReadTag(file, tag);
    // A file with nothing between its header and end tag is a valid, empty model.
    if (TagIs(tag, "EKMF"))
        return true;
    for (;;)
    {
        // The tag of this chunk has already been read, before the loop or at the end of the
        // previous round. A file that stops here counts as complete, with whatever was loaded.
        if (!kmf::ReadInt(file, len) || file->IsEOF())
            return true;
        if (TagIs(tag, "MATS"))
        {
            int32_t m = 0;
            kmf::ReadInt(file, m);
            if (m < 0)
            {
                QWarn("KMF '%s': negative count %d in '%s' chunk", GetName(), m, "MATS");
                return false;
            }
            if (m > MAX_MATERIALS)
            {
                QWarn("Geode contains %d materials but max=%d", m, MAX_MATERIALS);
                m = MAX_MATERIALS;
            }
            // A second MATS chunk replaces the materials of the first.
            for (int i = 0; i < MAX_MATERIALS; i++)
            {
                delete materials[i];
                materials[i] = nullptr;
            }
            materialCount = 0;
            for (int i = 0; i < m && !file->IsEOF(); i++)
            {
                DMaterial *mat = new (std::nothrow) DMaterial();
                if (!mat)
                {
                    QWarn("DGeob:ImportKMF(%s); out of memory", GetName());
                    return false;
                }
                materials[i] = mat;
                // The material is entered and counted before it is read. If reading fails, the
                // geode still owns it and Clear will delete it.
                materialCount = i + 1;
                if (!mat->ImportKMF(file, this))
                    return false;
            }
        }
        else if (TagIs(tag, "GEOB"))
        {
            int32_t g = 0;
            kmf::ReadInt(file, g);
            if (g < 0)
            {
                QWarn("KMF '%s': negative count %d in '%s' chunk", GetName(), g, "GEOB");
                return false;
            }
            if (g > MAX_GEOBS)
            {
                QWarn("Geode contains %d geobs but max=%d", g, MAX_GEOBS);
                g = MAX_GEOBS;
            }
            for (int i = 0; i < MAX_GEOBS; i++)
            {
                delete geobs[i];
                geobs[i] = nullptr;
            }
            geobCount = 0;
            for (int i = 0; i < g && !file->IsEOF(); i++)
            {
                // The geob gets its geode at once, since its import uses the name in warnings.
                DGeob *gb = new (std::nothrow) DGeob(this);
                if (!gb)
                {
                    QWarn("DGeob:ImportKMF(%s); out of memory", GetName());
                    return false;
                }
                geobs[i] = gb;
                geobCount = i + 1;
                if (!gb->ImportKMF(file))
                {
                    // Unlike a material, a geob that fails is taken out again, and the count falls
                    // back to the geobs before it, which stay loaded.
                    delete gb;
                    geobs[i] = nullptr;
                    geobCount = i;
                    return false;
                }
            }
        }
        else
        {
            QWarn("Skipping unknown geode chunk '%s' of length %d (%s)\n", TagText(tag).text, len, GetName());
            if (!SkipChunk(file, this, tag, len))
                return false;
        }
        // Reads the tag for the next round. A missing EKMF at the end of the file is accepted.
        if (!kmf::ReadTag(file, tag))
            return true;
        if (TagIs(tag, "EKMF"))
            return true;
    }
}

bool DGeode::ExportKMF(QFile *file) const
{
    if (!file)
        return false;
    // The whole file is built in memory first so every chunk length can be filled in.
    kmf::Writer w;
    size_t top = w.Begin("KMF1");
    if (materialCount > 0)
    {
        size_t c = w.Begin("MATS");
        w.Int(materialCount);
        for (int i = 0; i < materialCount; i++)
        {
            if (materials[i])
                materials[i]->WriteKMF(w);
            else
            {
                // The count is already written, so an empty slot needs a record too. A default
                // material fills it and keeps the later ones at their index.
                DMaterial empty;
                empty.WriteKMF(w);
            }
        }
        w.End(c);
    }
    if (geobCount > 0)
    {
        size_t c = w.Begin("GEOB");
        w.Int(geobCount);
        for (int i = 0; i < geobCount; i++)
        {
            if (geobs[i])
                geobs[i]->WriteKMF(w);
            else
            {
                // The same for geobs; without a geode or arrays, this one writes just its header
                // and an empty burst table.
                DGeob empty(nullptr);
                empty.WriteKMF(w);
            }
        }
        w.End(c);
    }
    w.Tag("EKMF");
    w.End(top);
    return w.Flush(file);
}

void DGeode::GetBoundingBox(DBox &box) const
{
    for (int i = 0; i < 3; i++)
    {
        // Inside out, so the first geob's box replaces it whole in Merge. Without any geobs the
        // caller gets this inverted box back, where a single geob without vertices reports zeros.
        box.min[i] = 99999.0f;
        box.max[i] = -99999.0f;
    }
    for (int g = 0; g < geobCount; g++)
    {
        if (!geobs[g])
            continue;
        DBox b;
        geobs[g]->GetBoundingBox(b);
        box.Merge(b);
    }
}

void DGeode::ScaleVertices(float sx, float sy, float sz)
{
    for (int g = 0; g < geobCount; g++)
        if (geobs[g])
            geobs[g]->ScaleVertices(sx, sy, sz);
}

void DGeode::Paint()
{
    for (int g = 0; g < geobCount; g++)
        if (geobs[g])
            geobs[g]->Paint();
    // Transparent bursts again, after everything opaque.
    for (int g = 0; g < geobCount; g++)
    {
        if (!geobs[g])
            continue;
        // The bit is set for this one call only. flags is also what WriteKMF saves, and a bit left
        // behind would make the next first round skip the opaque bursts.
        geobs[g]->flags |= DGF_TRANSPARENT_PASS;
        geobs[g]->Paint();
        geobs[g]->flags &= ~DGF_TRANSPARENT_PASS;
    }
}
