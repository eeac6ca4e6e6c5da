// Decodes arbitrary bytes with the JPG reader; any crash, access out of bounds or hang is a finding.
#include "vireo/image.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QImage image;
    if (image.LoadMemory(data, size, QIMAGE_JPG)) {
        // Touch the first and last byte the picture's size implies, so a short or
        // wrong-sized buffer shows up.
        const uint8_t *p = image.GetBuffer();
        size_t n = (size_t)image.GetWidth() * image.GetHeight() * 4;
        volatile uint8_t edge = 0;
        if (p && n)
            edge = (uint8_t)(p[0] + p[n - 1]);
        (void)edge;
    }
    return 0;
}
