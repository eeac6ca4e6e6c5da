// A large model: 1 000 000 triangles in one KMF file (200 geobs of 5000 triangles with normals
// and texture coordinates).
//  - load: DGeode::ImportKMF beside one read of the whole file into memory, each in a fresh
//    child process (as the program loads one model), interleaved, CPU time, median of the runs;
//  - memory: resident size of a child after loading, against the file's size plus the
//    resident size of the same process before loading;
//  - frame: the renderer against a hand-written loop with buffer objects drawing the same
//    picture (checked first), interleaved rounds.
// Run under Xvfb.
#include "render/material.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/file.h"
#include "bench_gl.h"
// After the library headers: it brings in the X11 headers and their macros.
#include "../tests/display/gl_interpose.h"

#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

namespace {

const int SIZE = 256;
const int GRID = 50; // 50 x 50 cells, 5000 triangles a geob

// Tile n of 20 columns of 10 rows over the view, ridged, in one burst of triangles.
DGeob *Tile(DGeode *geode, int n)
{
    DGeob *g = bench::Grid(geode, GRID, -0.95f + 0.095f * (float)(n % 20), -0.95f + 0.19f * (float)(n / 20), 0.09f,
                           0.18f, 0.5f);
    g->bursts = 1;
    g->burstCount[0] = g->indexCount;
    g->burstVPP[0] = 3;
    return g;
}

double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Resident bytes of this process.
double Resident()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (f)
    {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return (double)resident * (double)sysconf(_SC_PAGESIZE);
}

struct ChildResult
{
    double seconds;
    double residentBefore;
    double residentAfter;
};

// Runs a job in a fresh child process: its CPU time and resident sizes before and after.
template <typename F> ChildResult InChild(F job)
{
    ChildResult r{-1, 0, 0};
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        ChildResult c;
        c.residentBefore = Resident();
        double t0 = CpuSeconds();
        bool ok = job();
        c.seconds = ok ? CpuSeconds() - t0 : -1;
        c.residentAfter = Resident();
        if (write(fds[1], &c, sizeof c) != sizeof c)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    if (pid < 0 || read(fds[0], &r, sizeof r) != sizeof r)
        r.seconds = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 7;
    bench::PrintLoad("bench_model");
    std::string path = "/tmp/bench_model_" + std::to_string(getpid()) + ".kmf";
    // Written by a child, so this process's heap holds no freed model the loads below could
    // reuse without growing.
    ChildResult written = InChild([&]() {
        DGeode model("model.kmf");
        DMaterial *m = new DMaterial();
        m->name = "body";
        model.AddMaterial(m);
        for (int i = 0; i < DGeode::MAX_GEOBS; i++)
            model.AddGeob(Tile(&model, i));
        QFile out(path.c_str(), QFile::WRITE);
        return model.ExportKMF(&out);
    });
    if (written.seconds < 0)
    {
        fprintf(stderr, "bench_model: can't write %s\n", path.c_str());
        return 1;
    }
    FILE *probe = fopen(path.c_str(), "rb");
    if (!probe)
        return 1;
    fseek(probe, 0, SEEK_END);
    double fileSize = (double)ftell(probe);
    fclose(probe);

    auto readAll = [&]() {
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return false;
        size_t n = (size_t)fileSize;
        char *buf = (char *)malloc(n);
        size_t got = buf ? fread(buf, 1, n, f) : 0;
        fclose(f);
        // Touch the bytes, as a reader would.
        volatile char sink = 0;
        for (size_t i = 0; i < got; i += 4096)
            sink = sink + buf[i];
        free(buf);
        return got == n;
    };
    auto load = [&]() {
        DGeode *geode = new DGeode(path.c_str());
        QFile in(path.c_str(), QFile::READ);
        bool ok = geode->ImportKMF(&in) && geode->GetGeobCount() == DGeode::MAX_GEOBS;
        // Kept (the process ends next), so the resident size counts the loaded model.
        return ok;
    };
    std::vector<double> reads, loads, extra;
    for (int r = 0; r < runs; r++)
    {
        // Alternate which goes first.
        ChildResult a, b;
        if (r % 2 == 0)
            a = InChild(readAll), b = InChild(load);
        else
            b = InChild(load), a = InChild(readAll);
        if (a.seconds < 0 || b.seconds < 0)
        {
            fprintf(stderr, "bench_model: a measurement failed\n");
            return 1;
        }
        reads.push_back(a.seconds * 1000);
        loads.push_back(b.seconds * 1000);
        extra.push_back(b.residentAfter - b.residentBefore);
    }
    double readMs = bench::Median(reads), loadMs = bench::Median(loads), extraBytes = bench::Median(extra);
    printf("file: %.1f MB, 1000000 triangles in 200 geobs\n", fileSize / 1048576.0);
    printf("one read of the file: %.1f ms CPU; ImportKMF: %.1f ms CPU (medians of %d)\n", readMs, loadMs, runs);
    printf("resident growth from loading: %.1f MB\n", extraBytes / 1048576.0);

    // The frame, in this process.
    bench::RendererWindow w("bench_model", SIZE);
    if (!w.ok())
        return 1;

    QBitMap bm(32, 64, 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            uint8_t *p = bm.PixelAddress(x, y);
            p[0] = (uint8_t)(x * 4);
            p[1] = (uint8_t)(y * 4);
            p[2] = 90;
            p[3] = 255;
        }
    DBitmapTexture tex(&bm);
    DShader *shader = new DShader;
    shader->name = "model";
    shader->flags = 0;
    shader->layerCount = 1;
    shader->layer[0].texture = &tex;
    shader->layer[0].texEnv = GL_MODULATE;

    DGeode geode(path.c_str());
    {
        QFile in(path.c_str(), QFile::READ);
        if (!geode.ImportKMF(&in))
            return 1;
    }
    remove(path.c_str());
    geode.GetMaterial(0)->shader = shader;
    DShaderRender queue;
    queue.Add(shader);
    queue.Add(&geode);

    auto rendererFrame = [&]() { w.Frame(&queue); };
    std::vector<bench::GeobBuffers> buffers = bench::Upload(geode, false);
    auto referenceFrame = [&]() {
        bench::BeginTexturedReference(SIZE);
        glBindTexture(GL_TEXTURE_2D, tex.GetTexID());
        for (const bench::GeobBuffers &b : buffers)
        {
            bench::BindTexturedArrays(b);
            glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
        }
        bench::EndTexturedReference();
    };
    if (!bench::RendererMatches("bench_model", SIZE, referenceFrame, rendererFrame))
        return 1;
    bench::Interleaved t = bench::TimeInterleaved(referenceFrame, rendererFrame, std::max(2, runs / 2), 2);
    printf("frame: reference %.1f ms, renderer %.1f ms (%d triangles, %d render calls)\n", t.referenceMs(),
           t.measuredMs(), w.renderer.GetDrawStats()->triangles, w.renderer.GetDrawStats()->renderCalls);
    bench::PrintRounds(t);
    bench::PrintLoad("bench_model");
    bench::Figure("model_load_ratio", loadMs / readMs, "<=", 1.3);
    bench::Figure("model_frame_ratio", t.ratio(), "<=", 1.05);
    bench::Figure("model_memory_growth_per_file_size", extraBytes / fileSize, "<=", 1.5);
    return 0;
}
