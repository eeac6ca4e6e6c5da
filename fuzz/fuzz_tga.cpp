// Decodes arbitrary bytes with the TGA reader; any crash, leak of bounds or hang is a finding.
#include "vireo/image.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QImage image;
    if (image.LoadMemory(data, size, QIMAGE_TGA)) {
        // Touch every pixel so a short or wrong-sized buffer shows up.
        const uint8_t *p = image.GetBuffer();
        volatile unsigned sum = 0;
        for (size_t i = 0; p && i < (size_t)image.GetWidth() * image.GetHeight() * 4; i++)
            sum = sum + p[i];
    }
    return 0;
}
