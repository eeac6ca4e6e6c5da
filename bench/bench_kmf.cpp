// Model loading speed: a generated model of about 50 MB (200 geobs of about 5000 vertices, every
// array present) read with DGeode::ImportKMF, side by side with reading the same file into
// memory with one fread. Prints MB/s for both and the ratio of the times (goal: at most 1.5).
// Times are process CPU times, best of several runs, with the file in the page cache.
#include "bench_gl.h"
#include "render/geode.h"
#include "render/material.h"
#include "vireo/file.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

namespace {

// Process CPU time: the machine is shared, so wall time mostly measures the other processes.
double Seconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// A grid of 50 x 100 vertices with normals, texture coordinates and colours.
DGeob *MakeGeob(DGeode *owner, int seed)
{
    const int cols = 50, rows = 100, nv = cols * rows;
    DGeob *g = new DGeob(owner);
    g->vertexCount = g->normalCount = g->tvertCount = g->vcolCount = nv;
    g->vertices = (float *)malloc(nv * 12);
    g->normals = (float *)malloc(nv * 12);
    g->vcols = (float *)malloc(nv * 12);
    g->tverts = (float *)malloc(nv * 8);
    for (int i = 0; i < nv; i++)
    {
        float x = (float)(i % cols), y = (float)(i / cols);
        g->vertices[3 * i] = x;
        g->vertices[3 * i + 1] = y;
        g->vertices[3 * i + 2] = (float)seed;
        g->normals[3 * i] = 0;
        g->normals[3 * i + 1] = 0;
        g->normals[3 * i + 2] = 1;
        g->vcols[3 * i] = x / cols;
        g->vcols[3 * i + 1] = y / rows;
        g->vcols[3 * i + 2] = 0.5f;
        g->tverts[2 * i] = x / cols;
        g->tverts[2 * i + 1] = y / rows;
    }
    g->indexCount = (cols - 1) * (rows - 1) * 6;
    g->indices = (uint16_t *)malloc(g->indexCount * 2);
    int k = 0;
    for (int r = 0; r + 1 < rows; r++)
        for (int c = 0; c + 1 < cols; c++)
        {
            uint16_t a = (uint16_t)(r * cols + c), b = (uint16_t)(a + 1), d = (uint16_t)(a + cols),
                     e = (uint16_t)(d + 1);
            uint16_t tri[6] = {a, b, e, a, e, d};
            for (uint16_t v : tri)
                g->indices[k++] = v;
        }
    g->bursts = 1;
    g->burstStart[0] = 0;
    g->burstCount[0] = g->indexCount * 3;
    g->burstMaterial[0] = 0;
    g->burstVPP[0] = 3;
    return g;
}

// Runs the job in a child process and returns its CPU time in seconds (negative on failure).
template <typename F> double TimeInChild(F job)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        double t0 = Seconds();
        bool ok = job();
        double t = ok ? Seconds() - t0 : -1;
        if (write(fds[1], &t, sizeof t) != sizeof t)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double t = -1;
    if (pid < 0 || read(fds[0], &t, sizeof t) != sizeof t)
        t = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    bench::PrintLoad("bench_kmf");
    std::string path = "/tmp/bench_kmf_" + std::to_string(getpid()) + ".kmf";
    {
        DGeode model("bench.kmf");
        DMaterial *m = new DMaterial();
        m->name = "body";
        model.AddMaterial(m);
        for (int i = 0; i < DGeode::MAX_GEOBS; i++)
            model.AddGeob(MakeGeob(&model, i));
        QFile out(path.c_str(), QFile::WRITE);
        if (!model.ExportKMF(&out))
        {
            fprintf(stderr, "bench_kmf: can't write %s\n", path.c_str());
            return 1;
        }
    }

    // Each measurement runs in a fresh child process, as a model load does in the program: the
    // memory it fills is new to the process in both cases (reused heap pages would favour
    // whichever ran second).
    FILE *probe = fopen(path.c_str(), "rb");
    fseek(probe, 0, SEEK_END);
    long size = ftell(probe);
    fclose(probe);
    auto readAll = [&]() {
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return false;
        char *buf = (char *)malloc((size_t)size);
        size_t got = buf ? fread(buf, 1, (size_t)size, f) : 0;
        fclose(f);
        free(buf);
        return got == (size_t)size;
    };
    auto import = [&]() {
        DGeode geode(path.c_str());
        QFile in(path.c_str(), QFile::READ);
        return geode.ImportKMF(&in) && geode.GetGeobCount() == DGeode::MAX_GEOBS;
    };
    double bestRead = 1e9, bestImport = 1e9;
    for (int r = 0; r < runs; r++)
    {
        double tr = TimeInChild(readAll), ti = TimeInChild(import);
        if (tr < 0 || ti < 0)
        {
            fprintf(stderr, "bench_kmf: a measurement failed\n");
            return 1;
        }
        bestRead = std::min(bestRead, tr);
        bestImport = std::min(bestImport, ti);
    }
    remove(path.c_str());

    double mb = size / (1024.0 * 1024.0);
    printf("model: %.1f MB, 200 geobs of 5000 vertices, best of %d runs\n", mb, runs);
    printf("fread:     %8.2f ms  %8.1f MB/s\n", bestRead * 1000, mb / bestRead);
    printf("ImportKMF: %8.2f ms  %8.1f MB/s\n", bestImport * 1000, mb / bestImport);
    bench::PrintLoad("bench_kmf");
    bench::Figure("kmf_import_over_read", bestImport / bestRead, "<=", 1.5);
    return 0;
}
