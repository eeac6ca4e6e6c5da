/*
 * Small helpers for waiting, testing files and cutting paths; the returned pointers lead into the
 * caller's string and live no longer than it.
 */
#include "vireo/info.h"

#include "vireo/platform/platform.h"

#include <cstdio>
#include <cstring>

void QSleep(int n)
{
    // One unit is ten milliseconds, so 5 waits 50.
    if (n > 0)
        plat::SleepMs((uint32_t)n * 10u);
}

bool QFileExists(const char *path)
{
    if (!path)
        return false;
    FILE *f = fopen(QTranslatePath(path), "rb");
    if (!f)
        return false;
    fclose(f);
    return true;
}

const char *QTranslatePath(const char *path)
{
    return path;
}

const char *QFileNamePart(const char *path)
{
    if (!path)
        return nullptr;
    const char *part = path;
    for (const char *p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            part = p + 1;
    return part;
}

const char *QFileExtension(const char *name)
{
    if (!name)
        return nullptr;
    if (!*name)
        return name;
    // "a.tar.gz" gives ".gz", a name without a dot null.
    return strrchr(name, '.');
}
