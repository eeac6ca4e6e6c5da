// Allocation helpers of the class library. Library objects keep their texts as QStrDup copies
// and release them with QFree.
#ifndef VIREO_QMEM_H
#define VIREO_QMEM_H

#include <cstddef>

// One zeroed block (like calloc of one element); null when it cannot be had.
void *QCalloc(size_t size);
// One uninitialised block; null when it cannot be had.
void *QMalloc(size_t size);
// Releases a block of QCalloc, QMalloc or QStrDup; null is allowed.
void QFree(void *p);
// A heap copy of the text: its length plus one zeroed bytes, the text copied in.
// Null for a null text or when the allocation fails.
char *QStrDup(const char *s);

#endif
