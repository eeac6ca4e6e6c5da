// The KMF model reader and writer: round trips, the documented repairs and messages, and hostile
// files that must be refused or repaired without reading or writing outside any array.
#include "render/geode.h"
#include "render/kmfio.h"
#include "render/material.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/file.h"
#include "vireo/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Built from the range and not from a C string, so zero bytes inside the file data are kept.
std::string Bytes(const kmf::Writer &w)
{
    return std::string(w.bytes.begin(), w.bytes.end());
}

// Raw fixtures: the pieces of a file, written with the format's own writer helpers so each
// test spells out only the chunks it is about.
struct Raw
{
    // Each helper below appends to this writer and returns the Raw itself, so a file reads as one
    // chain in the order of its bytes.
    kmf::Writer w;
    Raw &Tag(const char *t)
    {
        w.Tag(t);
        return *this;
    }
    Raw &Int(int32_t v)
    {
        w.Int(v);
        return *this;
    }
    Raw &Float(float f)
    {
        w.Float(f);
        return *this;
    }
    Raw &Str(const char *s)
    {
        w.String(s);
        return *this;
    }
    // The length is written as given and not checked against what follows. The tests use this:
    // they pass 0 for chunks that the reader knows and parses by their counts, and negative or
    // huge lengths to see them refused or skipped.
    Raw &Chunk(const char *tag, int32_t len)
    {
        w.Tag(tag);
        w.Int(len);
        return *this;
    }
    Raw &Head() { return Tag("KMF1").Int(0); }
    // A geob record header; the caller adds sub-chunks and GEND.
    Raw &Geob() { return Chunk("GOB1", 0); }
    // The length counts 4 bytes for the number and 12 for the three floats of a vertex, so
    // Verts(3) writes length 40 and the values 0 to 8; vertex i is (3i, 3i+1, 3i+2).
    Raw &Verts(int n)
    {
        Chunk("VERT", 4 + 12 * n).Int(n);
        for (int i = 0; i < 3 * n; i++)
            Float((float)i);
        return *this;
    }
    // Two bytes an index after the 4-byte count: {0, 1, 2} gives length 10. An empty list writes
    // just a count of 0.
    Raw &Indices(std::vector<uint16_t> idx)
    {
        Chunk("INDI", 4 + 2 * (int)idx.size()).Int((int)idx.size());
        w.Shorts(idx.data(), idx.size());
        return *this;
    }
    std::string str() const { return Bytes(w); }
};

// Fixture of the file tests. Files are named relative to the test's folder, and the outcome of the
// latest Load stays in geode and log for the test to look at.
class Kmf : public TempDirTest
{
protected:
    // Reads the bytes into a new geode from memory, as the editor and the fuzz target do. The
    // same bytes read as a stream from a file of the given name must give the same answer and
    // the same model (compared as the bytes it writes).
    bool Load(const std::string &bytes, const char *fileName = "m.kmf")
    {
        // The model of the previous Load is destroyed here, so pointers taken from geode must be
        // fetched again after each call.
        geode.reset(new DGeode(fileName));
        QFile mem(bytes.data(), (int32_t)bytes.size(), fileName);
        CaptureStderr();
        bool ok = geode->ImportKMF(&mem);
        // The log is that of the memory read, which comes first. A warning given once per process
        // therefore lands here and not in the stream read below.
        log = GetCapturedStderr();

        // A file name with a folder in it needs that folder to exist already; Load does not make
        // it.
        WriteFile(fileName, bytes);
        DGeode fromFile(fileName);
        QFile f(fileName, QFile::READ);
        CaptureStderr();
        EXPECT_EQ(fromFile.ImportKMF(&f), ok) << "stream and memory differ";
        // Ends the second capture and drops its text; gtest allows one stderr capture at a time.
        GetCapturedStderr();
        // Compared after a refusal too: whatever was read before the error must be the same from
        // both sources.
        EXPECT_EQ(Written(fromFile), Written(*geode)) << "stream and memory differ";
        return ok;
    }
    // The inner scope destroys the QFile before the file is read back, so the returned bytes are
    // complete. The next call overwrites written.kmf, hence the result is a copy in a string.
    std::string Written(const DGeode &g)
    {
        {
            QFile out("written.kmf", QFile::WRITE);
            EXPECT_TRUE(g.ExportKMF(&out));
        }
        return ReadFile("written.kmf");
    }
    std::unique_ptr<DGeode> geode;
    // What the reader printed to stderr during the memory read of the last Load; empty when it had
    // nothing to report.
    std::string log;
};

// A model with every field set: two materials (one with two sub-materials), two geobs with
// every array and several bursts.
std::unique_ptr<DGeode> SampleModel()
{
    std::unique_ptr<DGeode> g(new DGeode("sample.kmf"));
    for (int m = 0; m < 2; m++)
    {
        DMaterial *mat = new DMaterial();
        // The names are already in the form the reader gives them, lower case with underscores;
        // "Car Body" would come back as "car_body" and fail the round trip.
        mat->name = m ? "chrome" : "car_body";
        mat->name2 = "second";
        for (int i = 0; i < 4; i++)
        {
            // The fourth value of each colour is its alpha and must not be 0 here: ambient ends in
            // 0.4, diffuse in 0.8, specular in 3.05. A zero would be repaired on reading, with a
            // warning, and use up the one warning that the alpha test waits for.
            mat->ambient[i] = 0.1f * (i + 1);
            mat->diffuse[i] = 0.2f * (i + 1);
            mat->specular[i] = 0.05f + i;
            mat->emission[i] = 0.5f;
        }
        mat->shininess = 12.5f + m;
        mat->transparency = 40;
        mat->blendMode = m;
        mat->flags = m ? DMF_TRANSPARENT : 0;
        for (int i = 0; i < 7; i++)
            mat->uvw[i] = 0.25f * i;
        if (m == 1)
        {
            // The second material alone gets sub-materials, so the model covers both cases; the
            // lookup test counts on exactly these two.
            for (int s = 0; s < 2; s++)
            {
                DMaterial *sub = new DMaterial();
                sub->name = s ? "sub_b" : "sub_a";
                sub->shininess = (float)s;
                mat->subMaterials[mat->subCount++] = sub;
            }
        }
        g->AddMaterial(mat);
    }
    for (int n = 0; n < 2; n++)
    {
        DGeob *gb = new DGeob(g.get());
        // The geobs have 5 and 6 vertices, so arrays swapped between them would show up as a wrong
        // count.
        int nv = 5 + n;
        gb->flags = 4 + n;
        gb->header2 = 77;
        gb->materialIndex = n;
        gb->vertexCount = gb->normalCount = gb->tvertCount = gb->vcolCount = nv;
        gb->vertices = (float *)calloc(nv * 3, 4);
        gb->normals = (float *)calloc(nv * 3, 4);
        gb->vcols = (float *)calloc(nv * 3, 4);
        gb->tverts = (float *)calloc(nv * 2, 4);
        for (int i = 0; i < nv * 3; i++)
        {
            // The box and scaling test works with these numbers: geob 0 holds 0, 1.5, 3 and so on,
            // geob 1 the same series lowered by 1.
            gb->vertices[i] = i * 1.5f - n;
            gb->normals[i] = i * 0.1f;
            gb->vcols[i] = 1.0f / (i + 1);
        }
        for (int i = 0; i < nv * 2; i++)
            gb->tverts[i] = i * 0.01f;
        gb->indexCount = 6;
        gb->indices = (uint16_t *)calloc(6, 2);
        // The remainder keeps each index below the vertex count, so the reader has nothing to
        // repair: 0, 3, 1, 4, 2, 0 for 5 vertices and 0, 3, 0, 3, 0, 3 for 6.
        for (int i = 0; i < 6; i++)
            gb->indices[i] = (uint16_t)((i * 3) % nv);
        gb->bursts = 2;
        for (int b = 0; b < 2; b++)
        {
            gb->burstStart[b] = 9 * b;
            gb->burstCount[b] = 9;
            gb->burstMaterial[b] = b;
            gb->burstVPP[b] = 3;
        }
        g->AddGeob(gb);
    }
    return g;
}

// Two null arrays count as equal, one null array is a failure. The bytes are compared, not the
// values, so even 0.0 and -0.0 differ. The ASSERT leaves this helper but not its caller, which
// goes on with the next array.
void ExpectArray(const float *a, const float *b, int n, const char *what)
{
    ASSERT_EQ(a == nullptr, b == nullptr) << what;
    if (a)
    {
        EXPECT_EQ(0, memcmp(a, b, (size_t)n * 4)) << what;
    }
}

// Compares two materials and, by recursion, their sub-materials. The 16 bytes are the four floats
// of a colour. Textures and passes are compared by number alone.
void ExpectMaterialsEqual(const DMaterial &a, const DMaterial &b)
{
    EXPECT_STREQ(a.name.GetText(), b.name.GetText());
    EXPECT_STREQ(a.name2.GetText(), b.name2.GetText());
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.createFlags, b.createFlags);
    EXPECT_EQ(0, memcmp(a.ambient, b.ambient, 16));
    EXPECT_EQ(0, memcmp(a.diffuse, b.diffuse, 16));
    EXPECT_EQ(0, memcmp(a.specular, b.specular, 16));
    EXPECT_EQ(0, memcmp(a.emission, b.emission, 16));
    EXPECT_EQ(a.shininess, b.shininess);
    EXPECT_EQ(a.transparency, b.transparency);
    EXPECT_EQ(a.blendMode, b.blendMode);
    EXPECT_EQ(0, memcmp(a.uvw, b.uvw, sizeof a.uvw));
    EXPECT_EQ(a.texNameCount, b.texNameCount);
    EXPECT_EQ(a.passCount, b.passCount);
    // Fatal because the loop below indexes both tables with a's count.
    ASSERT_EQ(a.subCount, b.subCount);
    for (int i = 0; i < a.subCount; i++)
        ExpectMaterialsEqual(*a.subMaterials[i], *b.subMaterials[i]);
}

void ExpectGeodesEqual(const DGeode &a, const DGeode &b)
{
    ASSERT_EQ(a.materialCount, b.materialCount);
    for (int i = 0; i < a.materialCount; i++)
        ExpectMaterialsEqual(*a.materials[i], *b.materials[i]);
    ASSERT_EQ(a.geobCount, b.geobCount);
    for (int i = 0; i < a.geobCount; i++)
    {
        const DGeob &x = *a.geobs[i], &y = *b.geobs[i];
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(x.header2, y.header2);
        EXPECT_EQ(x.materialIndex, y.materialIndex);
        // The counts are fatal checks: they set how many bytes are compared below, and a shorter
        // array on one side would be read past its end.
        ASSERT_EQ(x.vertexCount, y.vertexCount);
        ASSERT_EQ(x.indexCount, y.indexCount);
        ASSERT_EQ(x.normalCount, y.normalCount);
        ASSERT_EQ(x.tvertCount, y.tvertCount);
        ASSERT_EQ(x.vcolCount, y.vcolCount);
        ExpectArray(x.vertices, y.vertices, x.vertexCount * 3, "vertices");
        ExpectArray(x.normals, y.normals, x.normalCount * 3, "normals");
        ExpectArray(x.tverts, y.tverts, x.tvertCount * 2, "tverts");
        ExpectArray(x.vcols, y.vcols, x.vcolCount * 3, "vcols");
        EXPECT_EQ(0, memcmp(x.indices, y.indices, (size_t)x.indexCount * 2));
        ASSERT_EQ(x.bursts, y.bursts);
        for (int k = 0; k < x.bursts; k++)
        {
            EXPECT_EQ(x.burstStart[k], y.burstStart[k]);
            EXPECT_EQ(x.burstCount[k], y.burstCount[k]);
            EXPECT_EQ(x.burstMaterial[k], y.burstMaterial[k]);
            EXPECT_EQ(x.burstVPP[k], y.burstVPP[k]);
        }
    }
}

} // namespace

// Two checks in one: the fields must survive the trip, and writing the model again must give the
// same file, which also catches a stored value that the field comparison leaves out.
TEST_F(Kmf, WrittenModelReadsBackEqualAndWritesTheSameBytes)
{
    std::unique_ptr<DGeode> model = SampleModel();
    {
        QFile out("a.kmf", QFile::WRITE);
        ASSERT_TRUE(model->ExportKMF(&out));
    }
    std::string first = ReadFile("a.kmf");
    ASSERT_TRUE(Load(first, "a.kmf")) << log;
    // A complete model must load without any warning or repair.
    EXPECT_EQ(log, "");
    ExpectGeodesEqual(*model, *geode);
    {
        QFile out("b.kmf", QFile::WRITE);
        ASSERT_TRUE(geode->ExportKMF(&out));
    }
    EXPECT_EQ(first, ReadFile("b.kmf"));
}

TEST_F(Kmf, MinimalAndTruncatedFilesLoad)
{
    // Magic, length and end tag only.
    ASSERT_TRUE(Load(Raw().Head().Tag("EKMF").str()));
    EXPECT_EQ(geode->materialCount, 0);
    EXPECT_EQ(geode->geobCount, 0);

    // A file that stops right after a chunk body, without "EKMF".
    Raw r;
    // The GEOB length is 0 although a geob follows: the reader goes by the count of 1 and the
    // tags.
    r.Head().Chunk("GEOB", 0).Int(1).Geob().Verts(3).Indices({0, 1, 2}).Tag("GEND");
    ASSERT_TRUE(Load(r.str())) << log;
    ASSERT_EQ(geode->geobCount, 1);
    EXPECT_EQ(geode->geobs[0]->vertexCount, 3);
    EXPECT_EQ(geode->geobs[0]->indexCount, 3);

    // Truncated at a tag position inside a geob and inside a material.
    Raw t;
    // The file ends where the next sub-chunk tag or GEND would stand. That counts as the end of
    // the geob and not as an error.
    t.Head().Chunk("GEOB", 0).Int(1).Geob().Verts(2);
    EXPECT_TRUE(Load(t.str())) << log;
    Raw m;
    // Two materials are announced and half of one is there. The count must give what was read, 1,
    // and the name from MHDR is kept though MEND never came.
    m.Head().Chunk("MATS", 0).Int(2).Chunk("MAT0", 0).Chunk("MHDR", 0).Str("Paint").Str("");
    EXPECT_TRUE(Load(m.str())) << log;
    ASSERT_EQ(geode->materialCount, 1);
    EXPECT_STREQ(geode->materials[0]->name.GetText(), "paint");
}

TEST_F(Kmf, WrongMagicIsRefused)
{
    EXPECT_FALSE(Load("KMF2\0\0\0\0EKMF"));
    // A file too short to hold the four bytes of the magic is refused just like a wrong one, down
    // to the empty file.
    EXPECT_FALSE(Load(""));
    EXPECT_FALSE(Load("KM"));
}

// Relies on no earlier test in the same process having loaded a zero alpha, since the warning
// would then be spent before the first Load here.
TEST_F(Kmf, AlphaZeroWarnsOncePerProcessAndBecomesOne)
{
    auto file = [](float alpha) {
        Raw r;
        // MCOL is 68 bytes long: four colours of four floats make 64, and the shininess adds 4.
        r.Head().Chunk("MATS", 0).Int(1).Chunk("MAT0", 0).Chunk("MCOL", 68);
        // The second colour alone gets the alpha under test; the other three have 0.7.
        for (int c = 0; c < 4; c++)
            r.Float(0.5f).Float(0.5f).Float(0.5f).Float(c == 1 ? alpha : 0.7f);
        r.Float(3).Tag("MEND").Tag("EKMF");
        return r.str();
    };
    ASSERT_TRUE(Load(file(0.0f), "one.kmf"));
    EXPECT_THAT(log, HasSubstr("KMF 'one.kmf' contains alpha=0 for certain colors"));
    EXPECT_THAT(log, HasSubstr("This warning will only be issued once."));
    // The second file is repaired like the first, but silently.
    ASSERT_TRUE(Load(file(0.0f), "two.kmf"));
    EXPECT_EQ(log, "");
    const DMaterial *m = geode->materials[0];
    // One zero alpha resets all four, so the 0.7 of the other colours becomes 1 as well.
    EXPECT_EQ(m->ambient[3], 1.0f);
    EXPECT_EQ(m->diffuse[3], 1.0f);
    EXPECT_EQ(m->specular[3], 1.0f);
    EXPECT_EQ(m->emission[3], 1.0f);
    EXPECT_EQ(m->shininess, 3.0f);
}

TEST_F(Kmf, PerVertexArraysBeforeVertsAreGrownAndZeroFilled)
{
    Raw r;
    r.Head().Chunk("GEOB", 0).Int(1).Geob();
    // VCOL and TVER come before VERT, when there is no vertex count to hold them against. They are
    // brought up to 4 entries without a message.
    r.Chunk("VCOL", 0).Int(1).Float(0.25f).Float(0.5f).Float(0.75f);
    r.Chunk("TVER", 0).Int(2).Float(1).Float(2).Float(3).Float(4);
    r.Verts(4).Indices({0, 1, 3});
    // NORM comes after VERT, so its shortage, 2 normals for 4 vertices, is known at once and
    // reported.
    r.Chunk("NORM", 0).Int(2);
    for (int i = 0; i < 6; i++)
        r.Float(1);
    r.Tag("GEND").Tag("EKMF");
    ASSERT_TRUE(Load(r.str()));
    EXPECT_THAT(log, Not(HasSubstr("enough vertex colors")));
    EXPECT_THAT(log, Not(HasSubstr("enough tvertices")));
    EXPECT_THAT(log, HasSubstr("Geode m.kmf doesn't have enough normals (2, need 4)"));
    const DGeob *g = geode->geobs[0];
    EXPECT_EQ(g->normalCount, 4);
    EXPECT_EQ(g->vcolCount, 4);
    EXPECT_EQ(g->tvertCount, 4);
    // The last vertex's entries exist (ASan would catch a short array) and are zero.
    EXPECT_EQ(g->vcols[0], 0.25f);
    // Index 11 is the last of the 12 floats that 4 vertices need; the file gave the first 3.
    EXPECT_EQ(g->vcols[3 * 3 + 2], 0.0f);
    EXPECT_EQ(g->tverts[3], 4.0f);
    EXPECT_EQ(g->tverts[3 * 2 + 1], 0.0f);
    EXPECT_EQ(g->normals[5], 1.0f);
    EXPECT_EQ(g->normals[3 * 3 + 2], 0.0f);
}

TEST_F(Kmf, EmptyChunksBadIndicesAndRefusedGeobs)
{
    Raw r;
    r.Head().Chunk("GEOB", 0).Int(1).Geob().Verts(3).Indices({}).Tag("GEND").Tag("EKMF");
    ASSERT_TRUE(Load(r.str()));
    EXPECT_THAT(log, HasSubstr("Geode m.kmf has empty index geob; better to remove it."));
    EXPECT_EQ(geode->geobs[0]->indexCount, 0);

    Raw e;
    // Indices without vertices: the three zeros still need a vertex 0 to point at, so the reader
    // must keep room for one although the count in the file is 0.
    e.Head().Chunk("GEOB", 0).Int(1).Geob().Verts(0).Indices({0, 0, 0}).Tag("GEND").Tag("EKMF");
    ASSERT_TRUE(Load(e.str()));
    EXPECT_THAT(log, HasSubstr("Geode m.kmf has empty vertex (VERT) chunk; better to remove it."));
    // Vertex 0, which the zeroed indices address, exists.
    EXPECT_EQ(geode->geobs[0]->vertices[2], 0.0f);

    Raw b;
    // With 3 vertices the highest good index is 2. The 3 tests the exact limit and 65535 the
    // largest 16-bit value; both become 0, while the 2 between them stays.
    b.Head().Chunk("GEOB", 0).Int(1).Geob().Verts(3).Indices({0, 3, 2, 65535}).Tag("GEND").Tag("EKMF");
    ASSERT_TRUE(Load(b.str()));
    EXPECT_THAT(log, HasSubstr("Geode m.kmf has bad indices in geob (index[1]=3>3 vertices."));
    EXPECT_THAT(log, HasSubstr("(index[3]=65535>3 vertices."));
    const uint16_t *idx = geode->geobs[0]->indices;
    EXPECT_EQ(idx[1], 0);
    EXPECT_EQ(idx[2], 2);
    EXPECT_EQ(idx[3], 0);

    // The second geob is refused; the first stays.
    Raw g;
    // Three geobs are announced and the second has the tag GOB0, which fails the load. The good
    // third one must not be counted, and the refused one must leave its slot null.
    g.Head().Chunk("GEOB", 0).Int(3).Geob().Verts(1).Tag("GEND").Chunk("GOB0", 4).Int(0).Geob().Tag("GEND");
    g.Tag("EKMF");
    EXPECT_FALSE(Load(g.str()));
    EXPECT_EQ(geode->geobCount, 1);
    EXPECT_NE(geode->geobs[0], nullptr);
    EXPECT_EQ(geode->geobs[1], nullptr);
}

TEST_F(Kmf, MaterialNamesShaderKeysAndTexturePaths)
{
    struct Case
    {
        // Cleaning cuts at the first dot, lower-cases, turns spaces into underscores and drops
        // characters such as '-' and brackets: "Car Body.01" becomes "Car Body", then "car_body".
        // A name that starts with a dot becomes empty.
        const char *in, *out;
    } cases[] = {
        {"Car Body.01", "car_body"}, {"Chrome", "chrome"}, {"a-b_c D", "ab_c_d"},
        {".hidden", ""},             {"", ""},             {"X9 (old)", "x9_old"},
    };
    for (const Case &c : cases)
    {
        QString out;
        DCleanMaterialName(c.in, out);
        EXPECT_STREQ(out.GetText(), c.out) << c.in;
    }

    std::unique_ptr<DShaderRender> queue(new DShaderRender());
    DShader *chrome = new DShader();
    // The key is the model's folder in lower case plus the cleaned material name:
    // "data/Cars/a.kmf" with the material "Chrome" looks for "data/cars/chrome".
    chrome->name = "data/cars/chrome";
    queue->Add(chrome);
    dlibSettings.shaderRender = queue.get();
    // Load writes its bytes to data/Cars/a.kmf, so the folders must be there first.
    ASSERT_TRUE(testfs::MakeDir("data"));
    ASSERT_TRUE(testfs::MakeDir("data/Cars"));
    Raw r;
    r.Head().Chunk("MATS", 0).Int(2);
    r.Chunk("MAT0", 0).Chunk("MHDR", 0).Str("Chrome").Str("").Chunk("MTEX", 0).Int(1).Str("chrome.tga").Tag("MEND");
    r.Chunk("MAT0", 0).Chunk("MHDR", 0).Str("Car Body.01").Str("x").Tag("MEND");
    r.Tag("EKMF");
    bool ok = Load(r.str(), "data/Cars/a.kmf");
    // Cleared before the first assertion on the result: a failing ASSERT returns at once and would
    // leave the global setting pointing at the destroyed queue.
    dlibSettings.shaderRender = nullptr;
    ASSERT_TRUE(ok) << log;
    EXPECT_EQ(geode->materials[0]->shader, chrome);
    // A linked material loads no textures of its own.
    EXPECT_EQ(geode->materials[0]->texCount, 0);
    EXPECT_EQ(geode->materials[1]->shader, nullptr);
    EXPECT_STREQ(geode->materials[1]->name.GetText(), "car_body");

    // No MHDR: the first texture names the material; the path is lower-cased under images/.
    Raw t;
    t.Head().Chunk("MATS", 0).Int(1).Chunk("MAT0", 0).Chunk("MTEX", 0).Int(1).Str("Paint.TGA").Tag("MEND");
    t.Tag("EKMF");
    ASSERT_TRUE(Load(t.str()));
    // A missing image gives a warning, not a failure: the load succeeds and the texture still
    // takes its slot under its own name.
    EXPECT_THAT(log, HasSubstr("Can't load material texture image 'images/paint.tga' (for m.kmf)"));
    const DMaterial *m = geode->materials[0];
    // A name taken from a texture keeps its extension, unlike one from MHDR, which is cut at the
    // dot.
    EXPECT_STREQ(m->name.GetText(), "paint.tga");
    ASSERT_EQ(m->texCount, 1);
    EXPECT_STREQ(m->GetTexture(0)->GetName(), "paint.tga");
    EXPECT_EQ(m->GetTexture(1), nullptr);
}

TEST_F(Kmf, TablesAreClampedWithAWarning)
{
    // 201 geobs: 200 are read, the last is met as an unknown geode chunk and skipped.
    std::unique_ptr<DGeode> model(new DGeode("big.kmf"));
    for (int i = 0; i < 200; i++)
    {
        DGeob *g = new DGeob(model.get());
        g->bursts = 0;
        model->AddGeob(g);
    }
    kmf::Writer w;
    // The record of one default geob serves as a building block; its bytes are repeated below to
    // exceed the table size cheaply.
    model->geobs[0]->WriteKMF(w);
    std::string one = Bytes(w);
    Raw r;
    r.Head().Chunk("GEOB", 0).Int(201);
    std::string bytes = r.str();
    for (int i = 0; i < 201; i++)
        bytes += one;
    bytes += "EKMF";
    ASSERT_TRUE(Load(bytes)) << log;
    EXPECT_EQ(geode->geobCount, 200);
    EXPECT_THAT(log, HasSubstr("Geode contains 201 geobs but max=200"));
    EXPECT_THAT(log, HasSubstr("Skipping unknown geode chunk 'GOB1'"));

    // 101 bursts keep the first 100 of each table, read from the right places.
    Raw b;
    b.Head().Chunk("GEOB", 0).Int(1).Geob().Chunk("BRST", 0).Int(101);
    // Table t holds 1000 * t + i, so a value tells where it was read. If the 101st start were not
    // skipped, burstCount[0] would be 100 instead of 1000.
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 101; i++)
            b.Int(1000 * t + i);
    // The vertex read after the tables shows that the surplus of the last table was skipped too.
    b.Verts(1).Tag("GEND").Tag("EKMF");
    ASSERT_TRUE(Load(b.str())) << log;
    EXPECT_THAT(log, HasSubstr("101 bursts but max=100"));
    const DGeob *g = geode->geobs[0];
    EXPECT_EQ(g->bursts, 100);
    EXPECT_EQ(g->burstStart[99], 99);
    EXPECT_EQ(g->burstCount[0], 1000);
    EXPECT_EQ(g->burstVPP[99], 3099);
    EXPECT_EQ(g->vertexCount, 1);

    // 251 materials and 101 sub-materials.
    kmf::Writer mw;
    // As with the geobs, one default material is written once and its bytes repeated, first as
    // materials and then as sub-materials.
    DMaterial plain;
    plain.WriteKMF(mw);
    std::string mat = Bytes(mw);
    Raw mh;
    mh.Head().Chunk("MATS", 0).Int(251);
    std::string mbytes = mh.str();
    for (int i = 0; i < 251; i++)
        mbytes += mat;
    ASSERT_TRUE(Load(mbytes + "EKMF")) << log;
    EXPECT_EQ(geode->materialCount, 250);
    EXPECT_THAT(log, HasSubstr("Geode contains 251 materials but max=250"));

    Raw sh;
    sh.Head().Chunk("MATS", 0).Int(1).Chunk("MAT0", 0).Chunk("MSUB", 0).Int(101);
    std::string sbytes = sh.str();
    for (int i = 0; i < 101; i++)
        sbytes += mat;
    ASSERT_TRUE(Load(sbytes + "MEND" + "EKMF")) << log;
    EXPECT_EQ(geode->materials[0]->subCount, 100);
    EXPECT_THAT(log, HasSubstr("101 sub-materials but max=100"));
}

TEST_F(Kmf, HostileFilesAreRefusedWithoutHarm)
{
    // Both helpers write into the Raw they are given and return it, so the chain after them
    // continues the same file.
    auto geob = [](Raw &r) -> Raw & { return r.Head().Chunk("GEOB", 0).Int(1).Geob(); };
    auto material = [](Raw &r) -> Raw & { return r.Head().Chunk("MATS", 0).Int(1).Chunk("MAT0", 0); };
    struct Case
    {
        const char *what;
        std::string bytes;
        const char *message;
    };
    std::vector<Case> cases;
    {
        Raw r;
        r.Head().Chunk("MATS", 0).Int(-1);
        cases.push_back({"negative material count", r.str(), "negative count -1 in 'MATS'"});
    }
    {
        Raw r;
        r.Head().Chunk("GEOB", 0).Int(-5);
        cases.push_back({"negative geob count", r.str(), "negative count -5 in 'GEOB'"});
    }
    // Each array chunk gets three bad counts: a negative one, the largest one and one larger than
    // the data behind it.
    for (const char *tag : {"INDI", "VERT", "NORM", "TVER", "VCOL", "BRST"})
    {
        Raw r;
        geob(r).Chunk(tag, 0).Int(-2).Tag("GEND");
        cases.push_back({tag, r.str(), "negative count -2"});
        Raw h;
        // The size must not be worked out in 32 bits: 0x7fffffff times 2 bytes would wrap to -2.
        geob(h).Chunk(tag, 0).Int(0x7fffffff).Tag("GEND");
        cases.push_back({tag, h.str(), "out of memory"});
        Raw p;
        // A count of 1000 needs at least 2000 bytes, and 8 are left in the file.
        geob(p).Chunk(tag, 0).Int(1000).Int(0).Tag("GEND");
        cases.push_back({tag, p.str(), "runs past the end of the file"});
    }
    {
        Raw r;
        material(r).Chunk("MTEX", 0).Int(-1).Tag("MEND");
        cases.push_back({"negative texture count", r.str(), "negative count -1 in 'MTEX'"});
        Raw s;
        material(s).Chunk("MSUB", 0).Int(-3).Tag("MEND");
        cases.push_back({"negative sub-material count", s.str(), "negative count -3 in 'MSUB'"});
    }
    {
        Raw r;
        r.Head().Chunk("JUNK", -8).Tag("EKMF");
        cases.push_back({"negative geode chunk length", r.str(), "negative length -8 of chunk 'JUNK'"});
        Raw g;
        geob(g).Chunk("JUNK", -16).Tag("GEND");
        cases.push_back({"negative geob chunk length", g.str(), "negative length -16"});
        Raw m;
        material(m).Chunk("JUNK", -1).Tag("MEND");
        cases.push_back({"negative material chunk length", m.str(), "negative length -1"});
    }
    {
        // Sub-materials nested far deeper than any model needs.
        Raw r;
        material(r);
        // No level is closed, so each MSUB goes one deeper. The limit of 8 must stop the reader
        // before 5000 nested levels use up the stack.
        for (int i = 0; i < 5000; i++)
            r.Chunk("MSUB", 0).Int(1).Chunk("MAT0", 0);
        cases.push_back({"deep sub-materials", r.str(), "sub-materials nested deeper than 8"});
    }
    for (const Case &c : cases)
    {
        EXPECT_FALSE(Load(c.bytes)) << c.what;
        EXPECT_THAT(log, HasSubstr(c.message)) << c.what;
    }

    // Huge lengths of unknown chunks seek past the end: the file simply ends.
    Raw far;
    // The chunk's body starts at byte 16, and 16 + 0x7fffffff no longer fits a signed 32-bit
    // position. The skip must end at the end of the file and not wrap to an earlier place.
    far.Head().Chunk("JUNK", 0x7fffffff).Tag("EKMF");
    EXPECT_TRUE(Load(far.str()));
    Raw fg;
    geob(fg).Chunk("JUNK", 0x7ffffff0).Tag("GEND");
    EXPECT_TRUE(Load(fg.str()));
}

TEST_F(Kmf, MaterialLookupBoxesAndScaling)
{
    std::unique_ptr<DGeode> model = SampleModel();
    DGeob *g = model->geobs[0];
    // Material 0 has no sub-materials, so the lookup gives the material itself.
    EXPECT_EQ(g->GetMaterial(0), model->materials[0]);
    g->materialIndex = 1; // the material with two sub-materials
    // With sub-materials an index outside the table still finds one: 5 gives the second, -1 the
    // first.
    EXPECT_EQ(g->GetMaterial(5), model->materials[1]->subMaterials[1]);
    EXPECT_EQ(g->GetMaterial(-1), model->materials[1]->subMaterials[0]);
    // 2 is the first index past the two materials; the larger ones lie past the table of 250. None
    // may be used to read the table.
    for (int bad : {2, 7, -1, 250, 100000})
    {
        g->materialIndex = bad;
        EXPECT_EQ(g->GetMaterial(0), nullptr) << bad;
    }

    DGeode empty("e.kmf");
    DBox box;
    empty.GetBoundingBox(box);
    for (int i = 0; i < 3; i++)
    {
        // With no vertices the box stays inside out, min above max, which callers can tell from a
        // real box.
        EXPECT_EQ(box.min[i], 99999.0f);
        EXPECT_EQ(box.max[i], -99999.0f);
    }

    // Geob 0 spans x 0..13.5 (its vertices are 1.5 * i), geob 1 starts at -1.
    model->GetBoundingBox(box);
    EXPECT_EQ(box.min[0], -1.0f);
    // Geob 1 has 6 vertices, so its last float has index 17 and is a z: 1.5 * 17 - 1 = 24.5, above
    // geob 0's highest z of 21.
    EXPECT_EQ(box.max[2], 1.5f * 17 - 1);
    DBox unit = {{0, 0, 0}, {2, 2, 1}};
    // The radius is half the diagonal: the sides 2, 2 and 1 give sqrt(9) / 2 = 1.5.
    EXPECT_FLOAT_EQ(unit.GetRadius(), 1.5f);
    float c[3];
    unit.GetCenter(c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[2], 0.5f);

    CaptureStderr();
    // Flattening along one axis is allowed and gives no warning: vertex 1 loses its x of 4.5 and
    // keeps its y of 6.
    model->ScaleVertices(0, 1, 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(model->geobs[0]->vertices[3], 0.0f);
    EXPECT_EQ(model->geobs[0]->vertices[4], 6.0f);
    CaptureStderr();
    model->ScaleVertices(0, 0, 0);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("DGeob:ScaleVertices() scaling by 0; model will be invisible"));
    for (int i = 0; i < model->geobs[1]->vertexCount * 3; i++)
        EXPECT_EQ(model->geobs[1]->vertices[i], 0.0f);
}

TEST_F(Kmf, LayersAndTexturesStopAtTheirLimits)
{
    DMaterial m;
    CaptureStderr();
    // Ten textures fit, and a missing image still takes a slot; the eleventh is refused.
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(m.AddTexture("images/none.tga", nullptr), i < 10) << i;
    GetCapturedStderr();
    EXPECT_EQ(m.texCount, 10);
    // Nine layers are added, not ten: the material already counts one pass by now, and 1 + 9
    // reaches the limit.
    for (int i = 1; i < 10; i++)
        EXPECT_TRUE(m.AddLayer(new DMaterialLayer()));
    DMaterialLayer *extra = new DMaterialLayer();
    CaptureStderr();
    EXPECT_FALSE(m.AddLayer(extra));
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("DMaterial::AddLayer(); max (10) reached"));
    // A refused layer is not taken over, so the caller has to delete it.
    delete extra;
    EXPECT_EQ(m.passCount, 10);
}
