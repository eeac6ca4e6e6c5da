// Clock, sleep, current directory, the program's path, process id and file kinds on POSIX systems.
#include "vireo/platform/platform.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

// Counts from the monotonic clock, so setting the system time does not move it; the cast wraps to
// 0 after 2^32 ms, about 49.7 days.
uint32_t TimeMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

void SleepMs(uint32_t ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    // A signal ends nanosleep early with the unslept time written back to ts, so each retry sleeps
    // only the remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

bool GetCwd(char *buf, size_t size)
{
    return buf && size && getcwd(buf, size) != nullptr;
}

bool ChDir(const char *path)
{
    return path && chdir(path) == 0;
}

bool ExecutablePath(char *buf, size_t size)
{
    if (!buf || size == 0)
        return false;
    ssize_t n = readlink("/proc/self/exe", buf, size);
    // readlink adds no terminator and cuts silently: a result that fills the buffer may be
    // truncated and leaves no room for the '\0'.
    if (n <= 0 || (size_t)n >= size)
        return false;
    buf[n] = '\0';
    return true;
}

int ProcessId()
{
    return (int)getpid();
}

bool IsRegularFile(FILE *f)
{
    struct stat st;
    return f && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

double StrToDouble(const char *text)
{
    if (!text)
        return 0.0;
    // Made once, on the first call, and kept; the decimal point stays '.' whatever setlocale has
    // chosen.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    if (!cLocale)
        return atof(text);
    return strtod_l(text, nullptr, cLocale);
}

} // namespace plat
