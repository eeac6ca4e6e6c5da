// Texture upload through DBitmapTexture beside a direct glTexImage2D / gluBuild2DMipmaps of the
// same pixels: a 1024 x 1024 picture and a 1000 x 1000 one that must be padded. Prints the ratio
// of each pair (library time / direct time).
#include "bench_gl.h"
#include "vireo/gl.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"

namespace {

// Fills every byte from its index, so each run uploads the same pixels. At 1024 pixels of 4 bytes
// a row takes 4096 bytes, a multiple of 256, so i * 7 alone would repeat the same row; i >> 12
// adds one per row. The caller deletes the bitmap.
QBitMap *MakePicture(int w, int h)
{
    QBitMap *bm = new QBitMap(32, w, h, 0);
    uint8_t *p = bm->GetBuffer();
    for (size_t i = 0; i < bm->GetBufferSize(); i++)
        p[i] = (uint8_t)(i * 7 + (i >> 12));
    return bm;
}

// One timed upload. The texture object is local, so its construction and destruction count in the
// time along with the upload.
void LibraryOnce(QBitMap *bm, bool mip)
{
    DBitmapTexture tex;
    tex.EnableMipmap(mip);
    tex.CreateFromBitmap(bm);
    // GL may return from an upload before the work is done; waiting here keeps that work inside
    // this measurement instead of the next one.
    glFinish();
}

// Takes the width for both sides and passes the buffer on as it is, so the bitmap must be square,
// at a size the texture can have without padding. Both callers round the side with
// QNearestPowerOf2 first.
void DirectOnce(QBitMap *bm, bool mip)
{
    const int p2 = bm->GetWidth();
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // The null pointer only allocates level 0; the pixels arrive with the second definition of
    // that level below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p2, p2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (mip)
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, p2, p2, GL_RGBA, GL_UNSIGNED_BYTE,
                          bm->GetBuffer());
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p2, p2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     bm->GetBuffer());
    glFinish();
    glDeleteTextures(1, &id);
}

// The picture is made before the loop and deleted after it, so only the uploads are timed.
void LibraryUpload(benchmark::State &state, int side, bool mip)
{
    QBitMap *bm = MakePicture(side, side);
    for (auto _ : state)
        LibraryOnce(bm, mip);
    delete bm;
}

// What the library does by hand: the pixels already padded to the power-of-2 size.
void DirectUpload(benchmark::State &state, int side, bool mip)
{
    // The picture is built at the rounded size from the start, so any padding work falls on the
    // library's side of the ratio alone.
    const int p2 = QNearestPowerOf2(side, 0);
    QBitMap *bm = MakePicture(p2, p2);
    for (auto _ : state)
        DirectOnce(bm, mip);
    delete bm;
}

// These function names become the benchmark names by which main looks up the medians; a rename
// here has to be repeated in its pairs table.
void BM_Library1024Mip(benchmark::State &s) { LibraryUpload(s, 1024, true); }
void BM_Direct1024Mip(benchmark::State &s) { DirectUpload(s, 1024, true); }
void BM_Library1000PaddedMip(benchmark::State &s) { LibraryUpload(s, 1000, true); }
void BM_Direct1000PaddedMip(benchmark::State &s) { DirectUpload(s, 1000, true); }
void BM_Library1000Padded(benchmark::State &s) { LibraryUpload(s, 1000, false); }
void BM_Direct1000Padded(benchmark::State &s) { DirectUpload(s, 1000, false); }

// The repetitions are what produce the median aggregate that RatioReporter stores; without them
// its map stays empty.
BENCHMARK(BM_Library1024Mip)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Direct1024Mip)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Library1000PaddedMip)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Direct1000PaddedMip)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Library1000Padded)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Direct1000Padded)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Median real time by function name, in the benchmark's own unit. All are registered in
    // milliseconds, so the ratio of two entries needs no conversion.
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        // The machine is shared: the median of the repetitions is the figure compared.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
            {
                std::string name = r.benchmark_name();
                // The settings chained at registration follow the function name after a slash, so
                // cutting at the first one turns "BM_Direct1024Mip/min_time..." into
                // "BM_Direct1024Mip".
                times[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
            }
        // Passes the runs on, so the usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; an even count
// gives the upper middle value, so 60 rounds give the 31st smallest.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Library and direct uploads taken in turn, so that load from other processes on the machine
// falls on both alike; returns the ratio of their median times.
double InterleavedRatio(int side, bool mip, int rounds)
{
    QBitMap *lib = MakePicture(side, side);
    QBitMap *direct = MakePicture(QNearestPowerOf2(side, 0), QNearestPowerOf2(side, 0));
    std::vector<double> a, b;
    for (int i = 0; i < rounds; i++)
    {
        // Alternate which goes first, so neither always pays for what the other left behind.
        auto t0 = std::chrono::steady_clock::now();
        if (i & 1)
            DirectOnce(direct, mip);
        else
            LibraryOnce(lib, mip);
        auto t1 = std::chrono::steady_clock::now();
        if (i & 1)
            LibraryOnce(lib, mip);
        else
            DirectOnce(direct, mip);
        auto t2 = std::chrono::steady_clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t2 - t1).count();
        // Sorts the times back by side: a is the library, b the direct upload. In round 1 the
        // direct upload ran first, so the library's time is the second one.
        a.push_back((i & 1) ? second : first);
        b.push_back((i & 1) ? first : second);
    }
    delete lib;
    delete direct;
    // Printed while the caller's printf arguments are being evaluated, so this line comes out
    // above the ratio it belongs to.
    printf("  medians: library %.2f ms, direct %.2f ms\n", Median(a) * 1e3, Median(b) * 1e3);
    return Median(a) / Median(b);
}

} // namespace

int main(int argc, char **argv)
{
    if (!plat::OpenDisplay(nullptr))
    {
        fprintf(stderr, "bench_texture: no display\n");
        return 1;
    }
    QXWindow win(nullptr, 0, 0, 64, 64);
    win.Create();
    if (!win.GetGLContext())
    {
        fprintf(stderr, "bench_texture: no GL context\n");
        return 1;
    }
    // The GL calls of both sides act on the current context, so it is selected before any upload.
    win.GetGLContext()->Select();

    bench::PrintLoad("bench_texture");
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Label, library benchmark, direct benchmark.
    const char *pairs[][3] = {
        {"1024x1024 with mipmaps", "BM_Library1024Mip", "BM_Direct1024Mip"},
        {"1000x1000 padded, mipmaps", "BM_Library1000PaddedMip", "BM_Direct1000PaddedMip"},
        {"1000x1000 padded, one level", "BM_Library1000Padded", "BM_Direct1000Padded"},
    };
    for (auto &p : pairs)
    {
        auto a = rep.times.find(p[1]), b = rep.times.find(p[2]);
        // A benchmark left out by a command-line filter has no entry, and its pair is skipped.
        if (a != rep.times.end() && b != rep.times.end() && b->second > 0)
            printf("ratio %-28s library/direct = %.3f (medians of the runs above)\n", p[0],
                   a->second / b->second);
    }
    const struct
    {
        const char *label;
        int side;
        bool mip;
    } turns[] = {{"1024x1024 with mipmaps", 1024, true},
                 {"1000x1000 padded, mipmaps", 1000, true},
                 {"1000x1000 padded, one level", 1000, false}};
    // Runs for all three cases whatever benchmarks were selected above.
    for (auto &t : turns)
        printf("ratio %-28s library/direct = %.3f (taken in turn, 60 rounds)\n", t.label,
               InterleavedRatio(t.side, t.mip, 60));
    bench::PrintLoad("bench_texture");
    return 0;
}
