// Shared body of the image reader fuzz targets: decode the bytes with one reader and touch the
// first and last byte the picture's size implies, so a short or wrong-sized buffer shows up.
#ifndef LACQUER_FUZZ_IMAGE_H
#define LACQUER_FUZZ_IMAGE_H

#include "vireo/image.h"

#include <cstddef>
#include <cstdint>

inline int FuzzImageReader(const uint8_t *data, size_t size, QImageType type)
{
    QImage image;
    if (image.LoadMemory(data, size, type)) {
        const uint8_t *p = image.GetBuffer();
        size_t n = (size_t)image.GetWidth() * image.GetHeight() * 4;
        volatile uint8_t edge = 0;
        if (p && n)
            edge = (uint8_t)(p[0] + p[n - 1]);
        (void)edge;
    }
    return 0;
}

#endif
