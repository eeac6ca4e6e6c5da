// A geob's static geometry in buffer objects: one array buffer with the vertices and the
// per-vertex arrays one after the other, and one element buffer with the indices. Uploaded
// the first time the geob is drawn with buffers and again when its arrays have changed since
// (other counts or another generation); released with the geob.
#ifndef RENDER_GEOBBUFFERS_H
#define RENDER_GEOBBUFFERS_H

#include "vireo/gl.h"
#include <cstddef>
#include <cstdint>

class DGeob;

// The arrays of a geob that a draw may use: a per-vertex array only when it covers every
// vertex, and indices only when there are vertices for them to point at. Missing arrays are
// null, with their counts 0.
struct DGeobArrays
{
    int vertexCount;
    int indexCount;
    const float *vertices;
    const float *normals;
    const float *texCoords;
    const float *colors;
    const uint16_t *indices;
};
DGeobArrays DUsableArrays(const DGeob &geob);

struct DGeobBuffers
{
    GLuint arrays;   // array buffer
    GLuint elements; // element buffer
    int vertexCount;     // vertices uploaded
    int indexCount;      // indices uploaded
    uint32_t generation; // of the geob's arrays uploaded (DGeob::GetGeneration)
    // Byte offsets into the array buffer; SIZE_MAX when the geob has no such array.
    size_t normalOffset;
    size_t texCoordOffset;
    size_t colorOffset;
};

// Uploads the geob's usable arrays (DUsableArrays). Null when
// the geob has nothing to draw, the entry points are missing or OpenGL refused the data (the
// caller then draws from client memory).
DGeobBuffers *DUploadGeobBuffers(const DGeob &geob);
// Whether buffers made from the geob no longer hold its arrays as they are now.
bool DGeobBuffersStale(const DGeobBuffers &buffers, const DGeob &geob);
// Deletes the buffers (null is allowed).
void DReleaseGeobBuffers(DGeobBuffers *buffers);
// How many times buffers were deleted so far. Deleted names come back from later uploads, so a
// state cache that remembers bound buffers forgets them whenever this count has moved.
uint32_t DGeobBufferDeletions();

#endif
