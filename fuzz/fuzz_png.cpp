// Decodes arbitrary bytes with the PNG reader; any crash, access out of bounds or hang is a finding.
#include "fuzz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FuzzImageReader(data, size, QIMAGE_PNG);
}
