// Info-tree figures: reading a 10 000-entry file, the per-frame lookup of a two-component path
// in a 200-entry tree (with the heap allocations it makes), integer expressions, and the lookup
// of the last entry of a 2000-entry group against that of its first.
#include "bench_gl.h"
#include "vireo/info.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Every heap allocation of the process is counted, so a lookup can show that it allocates
// nothing. glibc's own entry points do the work.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
static size_t allocations = 0;
extern "C" void *malloc(size_t n)
{
    allocations++;
    return __libc_malloc(n);
}
extern "C" void *calloc(size_t a, size_t b)
{
    allocations++;
    return __libc_calloc(a, b);
}
extern "C" void *realloc(void *p, size_t n)
{
    allocations++;
    return __libc_realloc(p, n);
}

static std::string WriteTemp(const std::string &text)
{
    std::string path = "/tmp/bench_info_" + std::to_string(getpid()) + ".ini";
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return path;
}

// groups groups of perGroup values each: groups * (perGroup + 1) entries.
static std::string MakeFile(int groups, int perGroup)
{
    std::string text = "; generated\n";
    for (int g = 0; g < groups; g++) {
        text += "group" + std::to_string(g) + "\n{\n";
        for (int v = 0; v < perGroup; v++)
            text += "  value" + std::to_string(v) + "=" + std::to_string(g * 0.5 + v) + "\n";
        text += "}\n";
    }
    return text;
}

static void BM_ReadInfo10000(benchmark::State &state)
{
    std::string path = WriteTemp(MakeFile(1000, 9)); // 1000 groups + 9000 values
    for (auto _ : state) {
        QInfo info(path.c_str());
        benchmark::DoNotOptimize(info.GetRoot());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    unlink(path.c_str());
}
BENCHMARK(BM_ReadInfo10000)->Unit(benchmark::kMillisecond);

static void BM_GetFloatTwoComponents(benchmark::State &state)
{
    // 20 groups of 9 values: 200 entries. The looked-up entry is the last of the last group,
    // the worst case of the linear scans.
    std::string path = WriteTemp(MakeFile(20, 9));
    QInfo info(path.c_str());
    unlink(path.c_str());
    const char *key = state.range(0) ? "group19.value8" : "group0.value0";
    size_t before = allocations;
    float sum = 0;
    for (auto _ : state)
        sum += info.GetFloat(key, 1.0f);
    benchmark::DoNotOptimize(sum);
    state.counters["allocs_per_lookup"] = (double)(allocations - before) / (double)state.iterations();
}
BENCHMARK(BM_GetFloatTwoComponents)->Arg(0)->Arg(1);

static void BM_GetIntExpression(benchmark::State &state)
{
    std::string path = WriteTemp("resolution\n{\n  width=512+128\n}\n");
    QInfo info(path.c_str());
    unlink(path.c_str());
    size_t before = allocations;
    int sum = 0;
    for (auto _ : state)
        sum += info.GetInt("resolution.width", 0);
    benchmark::DoNotOptimize(sum);
    state.counters["allocs_per_lookup"] = (double)(allocations - before) / (double)state.iterations();
}
BENCHMARK(BM_GetIntExpression);

// For comparison: GetString fills a string, which allocates (this also shows the counting works).
static void BM_GetStringTwoComponents(benchmark::State &state)
{
    std::string path = WriteTemp(MakeFile(20, 9));
    QInfo info(path.c_str());
    unlink(path.c_str());
    QString s;
    size_t before = allocations;
    for (auto _ : state)
        info.GetString("group19.value8", s);
    state.counters["allocs_per_lookup"] = (double)(allocations - before) / (double)state.iterations();
}
BENCHMARK(BM_GetStringTwoComponents);

// Nanoseconds per GetFloat of key, best of five rounds.
static double NsPerLookup(const QInfo &info, const char *key)
{
    const int n = 200000;
    double best = 1e30;
    float sum = 0;
    for (int round = 0; round < 5; round++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; i++)
            sum += info.GetFloat(key, 1.0f);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
        best = ns < best ? ns : best;
    }
    benchmark::DoNotOptimize(sum);
    return best;
}

int main(int argc, char **argv)
{
    bench::PrintLoad("bench_info");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Entries of one group are found through an index: the last of 2000 costs what the first does
    // (a walk through the group made it 2000 comparisons).
    std::string text = MakeFile(1, 2000);
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    double first = NsPerLookup(info, "group0.value0"), last = NsPerLookup(info, "group0.value1999");
    printf("lookup in a 2000-entry group: first entry %.1f ns, last entry %.1f ns\n", first, last);
    // Long numbered names that differ only in their middle ("material_00001_texture") must spread
    // over the index as well as short ones.
    std::string numbered = "group0\n{\n";
    char line[64];
    for (int i = 0; i < 2000; i++) {
        snprintf(line, sizeof line, "material_%05d_texture=%d\n", i, i);
        numbered += line;
    }
    numbered += "}\n";
    QInfo numberedInfo;
    numberedInfo.ReadMemory(numbered.data(), numbered.size());
    double firstLong = NsPerLookup(numberedInfo, "group0.material_00000_texture");
    double lastLong = NsPerLookup(numberedInfo, "group0.material_01999_texture");
    printf("lookup in a 2000-entry group of long numbered names: first entry %.1f ns, last entry %.1f ns\n",
           firstLong, lastLong);
    bench::PrintLoad("bench_info");
    bench::Figure("info_lookup_last_over_first", last / first, "<=", 2);
    bench::Figure("info_lookup_numbered_last_over_first", lastLong / firstLong, "<=", 2);
    return 0;
}
