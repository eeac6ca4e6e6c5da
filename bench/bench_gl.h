// Shared parts of the benchmarks that draw: a window with its GL context and a renderer, grid
// geobs and the buffer objects of the hand-written reference loops, the machine's load, pictures
// read back and compared, the two sides timed in interleaved rounds, and the figure lines
// (`figure: NAME = VALUE (goal <= X)`) a script can compare between runs.
#ifndef BENCH_BENCH_GL_H
#define BENCH_BENCH_GL_H

#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/gl.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// "BENCH: load ..." on a line of its own.
// The folder of the running benchmark, where the build's other programs are found.
inline std::string SelfDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string s = buf;
    return s.substr(0, s.rfind('/'));
}

inline void PrintLoad(const char *bench)
{
    printf("%s: %s\n", bench, Load().c_str());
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

// Clears the buffers and sets a viewport of size x size looking at the cube [-1, 1].
inline void ClearFrame(int size)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, size, size);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// A window of size x size whose GL context is selected, and a renderer drawing into it that
// keeps its draw statistics. Without a display or a context, ok() is false and stderr says
// which, naming the benchmark.
struct RendererWindow
{
    int size;
    QXWindow win;
    QGLContext *ctx;
    // After the context: the pipe asks it how many texture units there are.
    DPipe pipe;
    DRenderer renderer;

    RendererWindow(const char *bench, int s) : size(s), win(nullptr, 0, 0, s, s), ctx(Open(bench, win))
    {
        if (!ctx)
            return;
        renderer.SetContext(ctx);
        renderer.SetPipe(&pipe);
        renderer.EnsureDrawStats();
    }
    bool ok() const { return ctx != nullptr; }

    static QGLContext *Open(const char *bench, QXWindow &win)
    {
        if (!plat::IsDisplayOpen() && !plat::OpenDisplay(nullptr))
        {
            fprintf(stderr, "%s: no display (run under xvfb-run)\n", bench);
            return nullptr;
        }
        win.Create();
        QGLContext *ctx = win.GetGLContext();
        if (!ctx)
        {
            fprintf(stderr, "%s: no GL context\n", bench);
            return nullptr;
        }
        ctx->Select();
        return ctx;
    }

    // One frame of the queue drawn by the renderer on cleared buffers.
    void Frame(DShaderRender *queue)
    {
        ClearFrame(size);
        renderer.BeginFrame();
        renderer.Render(queue);
        renderer.EndFrame();
    }
};

// A geob of cells x cells squares (two triangles each) over [x0, x0 + w] x [y0, y0 + h], facing
// +z, with coordinates 0 to 1 across it; its depth rises in steps of ridge / 7 along the
// diagonals, from -ridge / 2 (flat at 0 for ridge 0).
// A 64x64 checker texture of one colour at full and half red, for the benchmarks' models.
inline DBitmapTexture *CheckerTexture(int r, int g, int b)
{
    QBitMap bm(32, 64, 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
        {
            uint8_t *p = bm.PixelAddress(x, y);
            p[0] = (uint8_t)(((x ^ y) & 8) ? r : r / 2);
            p[1] = (uint8_t)g;
            p[2] = (uint8_t)b;
            p[3] = 255;
        }
    return new DBitmapTexture(&bm);
}

inline DGeob *Grid(DGeode *geode, int cells, float x0, float y0, float w, float h, float ridge)
{
    int verts = (cells + 1) * (cells + 1);
    DGeob *g = new DGeob(geode);
    g->vertexCount = g->normalCount = g->tvertCount = verts;
    g->vertices = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->normals = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->tverts = (float *)calloc((size_t)verts * 2, sizeof(float));
    for (int j = 0; j <= cells; j++)
        for (int i = 0; i <= cells; i++)
        {
            int v = j * (cells + 1) + i;
            g->vertices[3 * v] = x0 + w * i / cells;
            g->vertices[3 * v + 1] = y0 + h * j / cells;
            g->vertices[3 * v + 2] = ridge * (float)((i + j) % 7) / 7.0f - ridge / 2;
            g->normals[3 * v + 2] = 1.0f;
            g->tverts[2 * v] = (float)i / cells;
            g->tverts[2 * v + 1] = (float)j / cells;
        }
    g->indexCount = cells * cells * 6;
    g->indices = (uint16_t *)calloc((size_t)g->indexCount, sizeof(uint16_t));
    int k = 0;
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++)
        {
            uint16_t a = (uint16_t)(j * (cells + 1) + i), b = (uint16_t)(a + 1);
            uint16_t c = (uint16_t)(a + cells + 1), d = (uint16_t)(c + 1);
            const uint16_t tri[6] = {a, b, d, a, d, c};
            for (uint16_t t : tri)
                g->indices[k++] = t;
        }
    return g;
}

// A shader's model: 'geobs' flat grids of 'cells' x 'cells' stacked across the frame, with one
// material that links them to the shader.
inline void StackedGrids(DGeode &geode, DShader *shader, int geobs, int cells)
{
    DMaterial *mat = new DMaterial;
    mat->shader = shader;
    geode.AddMaterial(mat);
    for (int n = 0; n < geobs; n++)
        geode.AddGeob(Grid(&geode, cells, -0.9f, -0.9f + 1.8f * n / geobs, 1.8f, 1.8f / geobs, 0));
}

// A geob in buffer objects, for the hand-written reference loops: one array buffer of its
// vertices, its normals when asked for, then its texture coordinates; one element buffer.
struct GeobBuffers
{
    GLuint arrays, elements;
    const void *normalOffset, *texOffset;
    int count;
};

inline std::vector<GeobBuffers> Upload(const std::vector<DGeob *> &geobs, bool normals)
{
    std::vector<GeobBuffers> buffers;
    for (const DGeob *g : geobs)
    {
        GLuint ids[2];
        glGenBuffersARB(2, ids);
        size_t vbytes = (size_t)g->vertexCount * 12, nbytes = normals ? vbytes : 0;
        size_t tbytes = (size_t)g->vertexCount * 8;
        std::vector<uint8_t> data(vbytes + nbytes + tbytes);
        memcpy(data.data(), g->vertices, vbytes);
        if (normals)
            memcpy(data.data() + vbytes, g->normals, nbytes);
        memcpy(data.data() + vbytes + nbytes, g->tverts, tbytes);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, ids[0]);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)data.size(), data.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, ids[1]);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)g->indexCount * 2, g->indices, GL_STATIC_DRAW_ARB);
        buffers.push_back(GeobBuffers{ids[0], ids[1], (const void *)vbytes, (const void *)(vbytes + nbytes),
                                      g->indexCount});
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    return buffers;
}

inline std::vector<GeobBuffers> Upload(DGeode &geode, bool normals)
{
    std::vector<DGeob *> geobs;
    for (int n = 0; n < geode.GetGeobCount(); n++)
        geobs.push_back(geode.GetGeob(n));
    return Upload(geobs, normals);
}

// The state the textured reference loops draw with (depth test, unit 0 texturing, vertex and
// coordinate arrays), and its undoing afterwards, so that the renderer's next frame starts clean.
inline void BeginTexturedReference(int size)
{
    ClearFrame(size);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
}

inline void EndTexturedReference()
{
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
}

// Points the vertex and texture-coordinate arrays at one geob's buffers.
inline void BindTexturedArrays(const GeobBuffers &b)
{
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.arrays);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.elements);
    glVertexPointer(3, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(2, GL_FLOAT, 0, b.texOffset);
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

// Draws the reference's frame, then the renderer's `rendererFrames` times, and compares the
// two pictures; on a difference says so on stderr, naming the benchmark. `want` receives the
// reference's picture when given.
inline bool RendererMatches(const char *bench, int size, const std::function<void()> &reference,
                            const std::function<void()> &renderer, int rendererFrames = 1,
                            std::vector<uint8_t> *want = nullptr)
{
    reference();
    std::vector<uint8_t> ref = Grab(size, size);
    for (int i = 0; i < rendererFrames; i++)
        renderer();
    if (!SamePicture("renderer against reference", Grab(size, size), ref))
    {
        fprintf(stderr, "%s: the renderer's picture differs from the reference's\n", bench);
        return false;
    }
    if (want)
        *want = std::move(ref);
    return true;
}

// The per-frame time of every round, "reference|renderer", on one line.
inline void PrintRounds(const Interleaved &t)
{
    printf("rounds (ms/frame, reference | renderer):");
    for (size_t i = 0; i < t.reference.size(); i++)
        printf(" %.1f|%.1f", t.reference[i], t.measured[i]);
    printf("\n");
}

// The median frame time and GL calls of each side, then the rounds.
inline void PrintSides(const Interleaved &t, long referenceCalls, long rendererCalls)
{
    printf("reference: %.2f ms/frame, %ld GL calls/frame\n", t.referenceMs(), referenceCalls);
    printf("renderer:  %.2f ms/frame, %ld GL calls/frame\n", t.measuredMs(), rendererCalls);
    PrintRounds(t);
}

} // namespace bench

#endif
