// Clock, sleep, current directory, the program's path, process id, file kinds and C-locale numbers on Windows.
#include "vireo/platform/win32/win32_internal.h"

#include <direct.h>
#include <io.h>
#include <locale.h>
#include <mmsystem.h>
#include <sys/stat.h>

#include <cstdlib>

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

bool ExecutablePath(char *buf, size_t size)
{
    if (!buf || size == 0 || size > 0x7fffffff)
        return false;
    DWORD n = GetModuleFileNameA(nullptr, buf, (DWORD)size);
    return n > 0 && n < size;
}

int ProcessId()
{
    return (int)GetCurrentProcessId();
}

bool IsRegularFile(FILE *f)
{
    struct _stat64 st;
    return f && _fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG;
}

double StrToDouble(const char *text)
{
    if (!text)
        return 0.0;
    static _locale_t cLocale = _create_locale(LC_ALL, "C");
    if (!cLocale)
        return atof(text);
    return _strtod_l(text, nullptr, cLocale);
}

} // namespace plat
