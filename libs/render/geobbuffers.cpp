// Uploading a geob's geometry into buffer objects.
#include "render/geobbuffers.h"

#include "render/geode.h"
#include "vireo/gl.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Copies a geob's usable arrays into one array buffer and one element buffer, and tells later
// whether that copy is still current. The same choice of usable arrays serves the upload and the
// staleness test, so their counts compare like with like. The caller owns the returned record and
// gives it back for release, which deletes the OpenGL names and moves a shared deletion count.
DGeobArrays DUsableArrays(const DGeob &g)
{
    DGeobArrays a;
    a.vertexCount = g.vertexCount > 0 ? g.vertexCount : 0;
    a.vertices = a.vertexCount ? g.vertices : nullptr;
    a.indexCount = (a.vertices && g.indices && g.indexCount > 0) ? g.indexCount : 0;
    a.indices = a.indexCount ? g.indices : nullptr;
    auto covering = [&](const float *array, int count) {
        // An array that is too short is dropped, not padded, since a draw would read past its end.
        return (a.vertices && array && count >= a.vertexCount) ? array : nullptr;
    };
    a.normals = covering(g.normals, g.normalCount);
    a.texCoords = covering(g.tverts, g.tvertCount);
    a.colors = covering(g.vcols, g.vcolCount);
    return a;
}

DGeobBuffers *DUploadGeobBuffers(const DGeob &g)
{
    if (!glGenBuffersARB || !glBindBufferARB || !glBufferDataARB || !glDeleteBuffersARB)
        return nullptr;
    const DGeobArrays a = DUsableArrays(g);
    // A nonzero index count also means there are vertices, so the copies below have a valid source
    // and a size above zero.
    if (a.indexCount == 0)
        return nullptr;
    size_t n = (size_t)a.vertexCount;
    const float *normals = a.normals, *tverts = a.texCoords, *vcols = a.colors;

    // Layout: vertices, then normals, coordinates and colours, each where present.
    size_t size = n * 3 * sizeof(float);
    DGeobBuffers b;
    b.normalOffset = b.texCoordOffset = b.colorOffset = SIZE_MAX;
    // With 4 vertices and all arrays present, the normals start at byte 48, the coordinates at 96
    // and the colours at 128, 176 bytes in all.
    if (normals)
    {
        b.normalOffset = size;
        size += n * 3 * sizeof(float);
    }
    if (tverts)
    {
        b.texCoordOffset = size;
        size += n * 2 * sizeof(float);
    }
    if (vcols)
    {
        b.colorOffset = size;
        size += n * 3 * sizeof(float);
    }
    std::vector<uint8_t> data(size);
    memcpy(data.data(), a.vertices, n * 3 * sizeof(float));
    if (normals)
        memcpy(data.data() + b.normalOffset, normals, n * 3 * sizeof(float));
    if (tverts)
        memcpy(data.data() + b.texCoordOffset, tverts, n * 2 * sizeof(float));
    if (vcols)
        memcpy(data.data() + b.colorOffset, vcols, n * 3 * sizeof(float));

    GLuint ids[2] = {0, 0};
    glGenBuffersARB(2, ids);
    // The bindings are put back to what they were, so the state cache stays true.
    GLint oldArray = 0, oldElements = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &oldArray);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &oldElements);
    // Errors left by earlier calls are drained, so the check after the upload reports this upload
    // alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, ids[0]);
    glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)size, data.data(), GL_STATIC_DRAW_ARB);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, ids[1]);
    glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)((size_t)a.indexCount * sizeof(uint16_t)), a.indices,
                    GL_STATIC_DRAW_ARB);
    GLenum err = glGetError();
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, (GLuint)oldArray);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLuint)oldElements);
    if (err != GL_NO_ERROR)
    {
        QWarn("DGeob: buffer objects refused (GL error 0x%x); drawing from client arrays", (unsigned)err);
        // The old bindings are already back, so deleting these names does not reset the current
        // binding to 0.
        glDeleteBuffersARB(2, ids);
        return nullptr;
    }
    DGeobBuffers *out = new DGeobBuffers(b);
    out->arrays = ids[0];
    out->elements = ids[1];
    out->vertexCount = a.vertexCount;
    out->indexCount = a.indexCount;
    out->generation = g.GetGeneration();
    return out;
}

bool DGeobBuffersStale(const DGeobBuffers &b, const DGeob &g)
{
    const DGeobArrays a = DUsableArrays(g);
    // The counts alone would miss values changed in place; the generation is compared for those.
    return b.generation != g.GetGeneration() || b.vertexCount != a.vertexCount || b.indexCount != a.indexCount;
}

static uint32_t bufferDeletions = 0;

void DReleaseGeobBuffers(DGeobBuffers *b)
{
    if (!b)
        return;
    if (glDeleteBuffersARB)
    {
        GLuint ids[2] = {b->arrays, b->elements};
        glDeleteBuffersARB(2, ids);
        // The count moves only when names were really deleted; without the entry point just the
        // record is freed.
        bufferDeletions++;
    }
    delete b;
}

uint32_t DGeobBufferDeletions()
{
    return bufferDeletions;
}
