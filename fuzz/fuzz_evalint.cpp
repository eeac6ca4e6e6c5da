// Fuzz target: any text evaluates to a value, the same value every time.
#include "vireo/info.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    int32_t a = QEvalInt(text.c_str());
    int32_t b = QEvalInt(text.c_str());
    if (a != b)
        abort();
    return 0;
}
