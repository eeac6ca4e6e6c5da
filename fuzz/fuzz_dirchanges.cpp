// Arbitrary bytes as a directory-change buffer of the Windows folder watch: the walk stays
// inside the bytes, ends, and hands out only names that fit in what it was given.
#include "vireo/platform/win32/win32_notify.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t records = 0, nameBytes = 0;
    plat::win32::ForEachChangeRecord(data, size, [&](uint32_t, const uint16_t *name, size_t chars) {
        records++;
        nameBytes += chars * 2;
        volatile uint16_t sum = 0;
        for (size_t i = 0; i < chars; i++)
            sum = (uint16_t)(sum + name[i]);
    });
    // Every record takes at least its 12-byte head and its name out of the buffer.
    if (records * 12 + nameBytes > size)
        abort();
    return 0;
}
