// The raster-bound scene: a 200 000-triangle model of 40 geobs, every geob drawn with a
// three-layer shader whose later layers blend "add" (three passes), by the renderer and by a
// hand-written loop with the fewest GL calls for the same picture (buffer objects, the state set
// once a frame, one bind and one draw per pass). Both pictures are read back and compared before
// anything is timed; then the two sides run in interleaved rounds. Run under Xvfb.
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
#include "bench_gl.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const int GEOBS = 40;
const int GRID = 50; // 50 x 50 cells, 2 triangles each: 5000 triangles per geob
const int FRAMES = 10;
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
    int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 8;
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
    printf("bench_frame: %s\n", bench::Load().c_str());

    DPipe pipe;
    DRenderer renderer;
    renderer.SetContext(ctx);
    renderer.SetPipe(&pipe);
    renderer.EnsureDrawStats();

    DTexture *tex[3] = {Texture(120, 60, 20), Texture(40, 40, 40), Texture(10, 30, 50)};
    DShader *shader = new DShader;
    shader->name = "bench";
    shader->flags = 0; // no culling, no fog: the reference draws the same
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

    auto rendererFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        renderer.BeginFrame();
        renderer.Render(&queue);
        renderer.EndFrame();
    };

    // The reference's buffers: per geob one array buffer (vertices, then coordinates) and one
    // element buffer, made once.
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
        Buffers b;
        GLuint ids[2];
        glGenBuffersARB(2, ids);
        b.arrays = ids[0];
        b.elements = ids[1];
        size_t vbytes = (size_t)g->vertexCount * 12, tbytes = (size_t)g->vertexCount * 8;
        b.texOffset = vbytes;
        b.count = g->indexCount;
        std::vector<uint8_t> data(vbytes + tbytes);
        memcpy(data.data(), g->vertices, vbytes);
        memcpy(data.data() + vbytes, g->tverts, tbytes);
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.arrays);
        glBufferDataARB(GL_ARRAY_BUFFER_ARB, (GLsizeiptrARB)data.size(), data.data(), GL_STATIC_DRAW_ARB);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.elements);
        glBufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, (GLsizeiptrARB)g->indexCount * 2, g->indices, GL_STATIC_DRAW_ARB);
        buffers.push_back(b);
    }
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

    auto referenceFrame = [&]() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Projection();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_TEXTURE_2D);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glBlendFunc(GL_ONE, GL_ONE);
        for (const Buffers &b : buffers)
        {
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.arrays);
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.elements);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glTexCoordPointer(2, GL_FLOAT, 0, (const void *)b.texOffset);
            for (int p = 0; p < 3; p++)
            {
                glBindTexture(GL_TEXTURE_2D, tex[p]->GetTexID());
                if (p == 1)
                    glEnable(GL_BLEND);
                glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
            }
            glDisable(GL_BLEND);
        }
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
    };

    // The same picture on both sides, or nothing is timed.
    referenceFrame();
    std::vector<uint8_t> want = bench::Grab(SIZE, SIZE);
    rendererFrame();
    std::vector<uint8_t> got = bench::Grab(SIZE, SIZE);
    if (!bench::SamePicture("renderer against reference", got, want))
    {
        fprintf(stderr, "bench_frame: the renderer's picture differs from the reference's\n");
        return 1;
    }

    // GL calls of one frame of each side.
    gli::Reset();
    referenceFrame();
    long refCalls = gli::total;
    gli::Reset();
    rendererFrame();
    long renCalls = gli::total;

    bench::Interleaved t = bench::TimeInterleaved(referenceFrame, rendererFrame, rounds, FRAMES);
    DDrawStats *st = renderer.GetDrawStats();
    printf("model: %d geobs, %d triangles a pass, shader passes %d, %d render calls\n", geode.GetGeobCount(),
           st->triangles / 3, shader->stats->passes, st->renderCalls);
    printf("reference: %.2f ms/frame, %ld GL calls/frame\n", t.referenceMs(), refCalls);
    printf("renderer:  %.2f ms/frame, %ld GL calls/frame\n", t.measuredMs(), renCalls);
    printf("rounds (ms/frame, reference | renderer):");
    for (size_t i = 0; i < t.reference.size(); i++)
        printf(" %.1f|%.1f", t.reference[i], t.measured[i]);
    printf("\nbench_frame: %s\n", bench::Load().c_str());
    bench::Figure("frame_time_ratio", t.ratio(), "<=", 1.05);

    for (DTexture *tx : tex)
        delete tx;
    return 0;
}
