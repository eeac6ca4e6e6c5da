// Shared parts of the benchmarks that draw: a window with its GL context, the machine's load,
// pictures read back and compared, the two sides timed in interleaved rounds, and the figure
// lines (`figure: NAME = VALUE (goal <= X)`) a script can compare between runs.
#ifndef BENCH_BENCH_GL_H
#define BENCH_BENCH_GL_H

#include "vireo/gl.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

inline double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The 1, 5 and 15 minute load averages and the number of processors, as one text.
inline std::string Load()
{
    double a = 0, b = 0, c = 0;
    FILE *f = fopen("/proc/loadavg", "r");
    if (f)
    {
        if (fscanf(f, "%lf %lf %lf", &a, &b, &c) != 3)
            a = b = c = -1;
        fclose(f);
    }
    char buf[96];
    snprintf(buf, sizeof buf, "load %.2f %.2f %.2f on %ld cores", a, b, c, sysconf(_SC_NPROCESSORS_ONLN));
    return buf;
}

inline void Figure(const char *name, double value, const char *cmp, double goal)
{
    printf("figure: %s = %.3f (goal %s %.2f)\n", name, value, cmp, goal);
}

// The colour buffer, rows bottom-up, RGBA.
inline std::vector<uint8_t> Grab(int w, int h)
{
    std::vector<uint8_t> px((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Compares two pictures; prints what differs. True when no channel differs by more than
// tolerance and the picture is not empty (something besides the clear colour was drawn).
inline bool SamePicture(const char *what, const std::vector<uint8_t> &a, const std::vector<uint8_t> &b,
                        int tolerance = 0)
{
    size_t differ = 0, drawn = 0;
    int worst = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    {
        int d = 0;
        for (int c = 0; c < 3; c++)
            d = std::max(d, std::abs((int)a[i + c] - (int)b[i + c]));
        worst = std::max(worst, d);
        if (d > tolerance)
            differ++;
        if (a[i] | a[i + 1] | a[i + 2])
            drawn++;
    }
    printf("picture check (%s): %zu of %zu pixels differ (largest difference %d), %zu drawn\n", what, differ,
           a.size() / 4, worst, drawn);
    return a.size() == b.size() && differ == 0 && drawn > 0;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times two frame functions in interleaved rounds (reference first, then the other, then
// again), each round `frames` frames after one untimed frame; the per-frame times of every
// round are kept so the medians resist the other work on the machine.
struct Interleaved
{
    std::vector<double> reference, measured;
    double referenceMs() const { return Median(reference); }
    double measuredMs() const { return Median(measured); }
    double ratio() const { return referenceMs() > 0 ? measuredMs() / referenceMs() : 0; }
};

inline Interleaved TimeInterleaved(const std::function<void()> &reference, const std::function<void()> &measured,
                                   int rounds, int frames)
{
    Interleaved r;
    for (int round = 0; round < rounds; round++)
    {
        for (int side = 0; side < 2; side++)
        {
            // Alternate which side goes first so a trend in the load favours neither.
            bool ref = (side == 0) == (round % 2 == 0);
            const std::function<void()> &f = ref ? reference : measured;
            f();
            glFinish();
            double t0 = NowMs();
            for (int i = 0; i < frames; i++)
                f();
            glFinish();
            double ms = (NowMs() - t0) / frames;
            (ref ? r.reference : r.measured).push_back(ms);
        }
    }
    return r;
}

} // namespace bench

#endif
