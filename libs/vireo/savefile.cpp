// Whole-file saves: the platform layer does the system calls.
#include "vireo/savefile.h"

#include "vireo/platform/platform.h"

bool QSaveFile(const char *path, const void *data, size_t size)
{
    return plat::SaveFile(path, data, size);
}
