// A large model: 1 000 000 triangles in one KMF file (200 geobs of 5000 triangles with normals
// and texture coordinates).
//  - load: DGeode::ImportKMF beside one read of the whole file into memory, each in a fresh
//    child process (as the program loads one model), interleaved, CPU time, median of the runs;
//  - memory: resident size of a child after loading, against the file's size plus the
//    resident size of the same process before loading;
//  - frame: the renderer against a hand-written loop with buffer objects drawing the same
//    picture (checked first), interleaved rounds.
// Run under Xvfb.
#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/file.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"
// After the library headers: it brings in the X11 headers and their macros.
#include "../tests/display/gl_interpose.h"
#include "bench_gl.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

const int SIZE = 256;
const int GRID = 50; // 50 x 50 cells, 5000 triangles a geob

DGeob *Grid(DGeode *geode, int n)
{
    int verts = (GRID + 1) * (GRID + 1);
    DGeob *g = new DGeob(geode);
    g->vertexCount = g->normalCount = g->tvertCount = verts;
    g->vertices = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->normals = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->tverts = (float *)calloc((size_t)verts * 2, sizeof(float));
    // 20 columns of 10 rows of tiles over the view.
    float x0 = -0.95f + 0.095f * (float)(n % 20), y0 = -0.95f + 0.19f * (float)(n / 20);
    for (int j = 0; j <= GRID; j++)
        for (int i = 0; i <= GRID; i++)
        {
            int v = j * (GRID + 1) + i;
            g->vertices[3 * v] = x0 + 0.09f * i / GRID;
            g->vertices[3 * v + 1] = y0 + 0.18f * j / GRID;
            g->vertices[3 * v + 2] = 0.5f * (float)((i + j) % 7) / 7.0f - 0.25f;
            g->normals[3 * v + 2] = 1.0f;
            g->tverts[2 * v] = (float)i / GRID;
            g->tverts[2 * v + 1] = (float)j / GRID;
        }
    g->indexCount = GRID * GRID * 6;
    g->indices = (uint16_t *)calloc((size_t)g->indexCount, sizeof(uint16_t));
    int k = 0;
    for (int j = 0; j < GRID; j++)
        for (int i = 0; i < GRID; i++)
        {
            uint16_t a = (uint16_t)(j * (GRID + 1) + i), b = (uint16_t)(a + 1);
            uint16_t c = (uint16_t)(a + GRID + 1), d = (uint16_t)(c + 1);
            const uint16_t tri[6] = {a, b, d, a, d, c};
            for (uint16_t t : tri)
                g->indices[k++] = t;
        }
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

void Projection()
{
    glViewport(0, 0, SIZE, SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(2, atoi(argv[1])) : 7;
    printf("bench_model: %s\n", bench::Load().c_str());
    std::string path = "/tmp/bench_model_" + std::to_string(getpid()) + ".kmf";
    // Written by a child, so this process's heap holds no freed model the loads below could
    // reuse without growing.
    ChildResult written = InChild([&]() {
        DGeode model("model.kmf");
        DMaterial *m = new DMaterial();
        m->name = "body";
        model.AddMaterial(m);
        for (int i = 0; i < DGeode::MAX_GEOBS; i++)
            model.AddGeob(Grid(&model, i));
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
    if (!plat::IsDisplayOpen() && !plat::OpenDisplay(nullptr))
    {
        fprintf(stderr, "bench_model: no display (run under xvfb-run)\n");
        return 1;
    }
    QXWindow win(nullptr, 0, 0, SIZE, SIZE);
    win.Create();
    QGLContext *ctx = win.GetGLContext();
    if (!ctx)
        return 1;
    ctx->Select();
    DPipe pipe;
    DRenderer renderer;
    renderer.SetContext(ctx);
    renderer.SetPipe(&pipe);
    renderer.EnsureDrawStats();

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

    auto rendererFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        renderer.BeginFrame();
        renderer.Render(&queue);
        renderer.EndFrame();
    };
    struct Buffers
    {
        GLuint arrays, elements;
        size_t texOffset;
        int count;
    };
    std::vector<Buffers> buffers;
    for (int n = 0; n < geode.GetGeobCount(); n++)
    {
        DGeob *g = geode.GetGeob(n);
        GLuint ids[2];
        glGenBuffersARB(2, ids);
        size_t vbytes = (size_t)g->vertexCount * 12, tbytes = (size_t)g->vertexCount * 8;
        std::vector<uint8_t> data(vbytes + tbytes);
        memcpy(data.data(), g->vertices, vbytes);
        memcpy(data.data() + vbytes, g->tverts, tbytes);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, ids[0]);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)data.size(), data.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, ids[1]);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)g->indexCount * 2, g->indices, GL_STATIC_DRAW_ARB);
        buffers.push_back(Buffers{ids[0], ids[1], vbytes, g->indexCount});
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    auto referenceFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, tex.GetTexID());
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (const Buffers &b : buffers)
        {
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.arrays);
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.elements);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glTexCoordPointer(2, GL_FLOAT, 0, (const void *)b.texOffset);
            glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
    };
    referenceFrame();
    std::vector<uint8_t> want = bench::Grab(SIZE, SIZE);
    rendererFrame();
    if (!bench::SamePicture("renderer against reference", bench::Grab(SIZE, SIZE), want))
    {
        fprintf(stderr, "bench_model: the renderer's picture differs from the reference's\n");
        return 1;
    }
    bench::Interleaved t = bench::TimeInterleaved(referenceFrame, rendererFrame, std::max(2, runs / 2), 2);
    printf("frame: reference %.1f ms, renderer %.1f ms (%d triangles, %d render calls)\n", t.referenceMs(),
           t.measuredMs(), renderer.GetDrawStats()->triangles, renderer.GetDrawStats()->renderCalls);
    printf("rounds (ms/frame, reference | renderer):");
    for (size_t i = 0; i < t.reference.size(); i++)
        printf(" %.1f|%.1f", t.reference[i], t.measured[i]);
    printf("\nbench_model: %s\n", bench::Load().c_str());
    bench::Figure("model_load_ratio", loadMs / readMs, "<=", 1.3);
    bench::Figure("model_frame_ratio", t.ratio(), "<=", 1.05);
    bench::Figure("model_memory_growth_per_file_size", extraBytes / fileSize, "<=", 1.5);
    return 0;
}
