// Clock, sleep and current directory on Windows.
#include "vireo/platform/win32/win32_internal.h"

#include <direct.h>
#include <mmsystem.h>

namespace plat {

uint32_t TimeMs()
{
    // One-millisecond timer resolution for the process, so that timeGetTime and Sleep are exact
    // to the millisecond rather than to the scheduler's default tick.
    static bool periodSet = false;
    if (!periodSet) {
        periodSet = true;
        timeBeginPeriod(1);
    }
    return (uint32_t)timeGetTime();
}

void SleepMs(uint32_t ms)
{
    Sleep(ms);
}

bool GetCwd(char *buf, size_t size)
{
    if (!buf || size == 0 || size > 0x7fffffff)
        return false;
    return _getcwd(buf, (int)size) != nullptr;
}

bool ChDir(const char *path)
{
    return path && _chdir(path) == 0;
}

} // namespace plat
