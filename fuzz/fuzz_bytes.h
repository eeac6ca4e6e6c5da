// The fuzz input read as a stream of choices: each call takes the next byte, 0 once they run out.
#ifndef FUZZ_BYTES_H
#define FUZZ_BYTES_H

#include <cstddef>
#include <cstdint>

struct Bytes
{
    const uint8_t *p;
    size_t n;
    uint8_t Next()
    {
        if (!n)
            return 0;
        n--;
        return *p++;
    }
};

#endif
