// Frame cost of the multi-pass renderer against a minimal reference loop, under a real GL
// context (run under Xvfb): a 200 000-triangle model of 40 geobs, every geob drawn with a
// three-layer shader whose later layers blend (three passes), beside a loop that draws the same
// arrays with one glDrawElements per geob per pass and no state management. Prints ms per
// frame, GL calls per frame and the ratio.
#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"
// After the library headers: it brings in the X11 headers and their macros.
#include "../tests/display/gl_interpose.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int GEOBS = 40;
const int GRID = 50; // 50 x 50 cells, 2 triangles each: 5000 triangles per geob
const int WARMUP = 10;
const int FRAMES = 60;
const int SIZE = 256;

DGeob *Grid(DGeode *geode, int n)
{
    int verts = (GRID + 1) * (GRID + 1);
    DGeob *g = new DGeob(geode);
    g->vertexCount = verts;
    g->vertices = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->normals = (float *)calloc((size_t)verts * 3, sizeof(float));
    g->tverts = (float *)calloc((size_t)verts * 2, sizeof(float));
    g->normalCount = g->tvertCount = verts;
    float y0 = -0.9f + 1.8f * n / GEOBS, h = 1.8f / GEOBS;
    for (int j = 0; j <= GRID; j++)
        for (int i = 0; i <= GRID; i++)
        {
            int v = j * (GRID + 1) + i;
            g->vertices[3 * v] = -0.9f + 1.8f * i / GRID;
            g->vertices[3 * v + 1] = y0 + h * j / GRID;
            g->vertices[3 * v + 2] = 0.0f;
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
    return g;
}

DBitmapTexture *Texture(int r, int g, int b)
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

double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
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

int main()
{
    if (!plat::IsDisplayOpen() && !plat::OpenDisplay(nullptr))
    {
        fprintf(stderr, "bench_frame: no display (run under xvfb-run)\n");
        return 1;
    }
    QXWindow win(nullptr, 0, 0, SIZE, SIZE);
    win.Create();
    QGLContext *ctx = win.GetGLContext();
    if (!ctx)
    {
        fprintf(stderr, "bench_frame: no GL context\n");
        return 1;
    }
    ctx->Select();

    DPipe pipe;
    DRenderer renderer;
    renderer.SetPipe(&pipe);
    renderer.EnsureDrawStats();

    DTexture *tex[3] = {Texture(120, 60, 20), Texture(40, 40, 40), Texture(10, 30, 50)};
    DShader *shader = new DShader;
    shader->name = "bench";
    shader->layerCount = 3;
    for (int i = 0; i < 3; i++)
    {
        shader->layer[i].texture = tex[i];
        shader->layer[i].texEnv = GL_MODULATE;
    }
    for (int i = 1; i < 3; i++)
    {
        shader->layer[i].flags |= DSL_BLEND;
        shader->layer[i].blendSrc = GL_ONE;
        shader->layer[i].blendDst = GL_ONE;
    }
    shader->EnsureStats();

    DGeode geode("bench.kmf");
    DMaterial *mat = new DMaterial;
    mat->shader = shader;
    geode.AddMaterial(mat);
    for (int n = 0; n < GEOBS; n++)
        geode.AddGeob(Grid(&geode, n));
    DShaderRender queue;
    queue.Add(shader);
    queue.Add(&geode);

    // The renderer.
    auto rendererFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        renderer.BeginFrame();
        renderer.Render(&queue);
        renderer.EndFrame();
        glFinish();
    };
    // The reference: the same passes with the state set once per frame.
    auto referenceFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBlendFunc(GL_ONE, GL_ONE);
        for (int n = 0; n < geode.GetGeobCount(); n++)
        {
            DGeob *g = geode.GetGeob(n);
            glVertexPointer(3, GL_FLOAT, 0, g->vertices);
            glTexCoordPointer(2, GL_FLOAT, 0, g->tverts);
            for (int p = 0; p < 3; p++)
            {
                glBindTexture(GL_TEXTURE_2D, tex[p]->GetTexID());
                if (p == 1)
                    glEnable(GL_BLEND);
                glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_SHORT, g->indices);
            }
            glDisable(GL_BLEND);
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glFinish();
    };

    struct Result
    {
        double ms;
        double calls;
    };
    auto measure = [&](auto frame) {
        for (int i = 0; i < WARMUP; i++)
            frame();
        gli::Reset();
        double t0 = Now();
        for (int i = 0; i < FRAMES; i++)
            frame();
        double t1 = Now();
        return Result{(t1 - t0) / FRAMES, (double)gli::total / FRAMES};
    };

    // Interleave the two sides so drift of the shared machine hits both alike.
    Result r1 = measure(referenceFrame);
    Result d1 = measure(rendererFrame);
    Result r2 = measure(referenceFrame);
    Result d2 = measure(rendererFrame);
    Result ref{(r1.ms + r2.ms) / 2, r1.calls};
    Result ren{(d1.ms + d2.ms) / 2, d1.calls};

    DDrawStats *st = renderer.GetDrawStats();
    printf("model: %d geobs, %d triangles, shader passes %d\n", geode.GetGeobCount(), st->triangles / 3,
           shader->stats->passes);
    printf("reference: %.2f ms/frame, %.0f GL calls/frame\n", ref.ms, ref.calls);
    printf("renderer:  %.2f ms/frame, %.0f GL calls/frame (%d render calls)\n", ren.ms, ren.calls, st->renderCalls);
    printf("ratio renderer/reference: %.3f (goal <= 1.15)\n", ren.ms / ref.ms);

    for (DTexture *t : tex)
        delete t;
    return 0;
}
