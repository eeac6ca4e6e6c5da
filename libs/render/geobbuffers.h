// A geob's static geometry in buffer objects: one array buffer with the vertices and the
// per-vertex arrays one after the other, and one element buffer with the indices. Uploaded
// once, the first time the geob is drawn with buffers; released with the geob or when its
// arrays change.
#ifndef RENDER_GEOBBUFFERS_H
#define RENDER_GEOBBUFFERS_H

#include "vireo/gl.h"
#include <cstddef>

class DGeob;

struct DGeobBuffers
{
    GLuint arrays;   // array buffer
    GLuint elements; // element buffer
    int vertexCount; // vertices uploaded
    int indexCount;  // indices uploaded
    // Byte offsets into the array buffer; SIZE_MAX when the geob has no such array.
    size_t normalOffset;
    size_t texCoordOffset;
    size_t colorOffset;
};

// Uploads the geob's arrays (each per-vertex array only when it covers every vertex). Null when
// the geob has nothing to draw, the entry points are missing or OpenGL refused the data (the
// caller then draws from client memory).
DGeobBuffers *DUploadGeobBuffers(const DGeob &geob);
// Deletes the buffers (null is allowed).
void DReleaseGeobBuffers(DGeobBuffers *buffers);

#endif
