// Fuzz target: any text checked as a shader file gives a report (maps are not read, so the file
// system stays out of the loop), and the same report every time.
#include "core/check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static FILE *sink = fopen("/dev/null", "w");
    std::string text((const char *)data, size);
    int a = CheckShaderText("fuzz.shd", text, false, sink);
    int b = CheckShaderText("fuzz.shd", text, false, sink);
    if (a != b || a < 0)
        abort();
    return 0;
}
