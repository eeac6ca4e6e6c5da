/*
 * Wraps the C heap, raising zero-byte requests to one byte so null from QCalloc or QMalloc means
 * failure.
 */
#include "vireo/qmem.h"

#include <cstdlib>
#include <cstring>

void *QCalloc(size_t size)
{
    return calloc(1, size ? size : 1);
}

void *QMalloc(size_t size)
{
    return malloc(size ? size : 1);
}

void QFree(void *p)
{
    free(p);
}

char *QStrDup(const char *s)
{
    if (!s)
        return nullptr;
    size_t n = strlen(s);
    char *d = (char *)QCalloc(n + 1);
    if (d)
        memcpy(d, s, n);
    return d;
}
