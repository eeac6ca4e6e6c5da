// The raster-bound scene: a 200 000-triangle model of 40 geobs, every geob drawn with a
// three-layer shader whose later layers blend "add" (three passes), by the renderer and by a
// hand-written loop with the fewest GL calls for the same picture (buffer objects, the state set
// once a frame, one bind and one draw per pass). Both pictures are read back and compared before
// anything is timed; then the two sides run in interleaved rounds. Run under Xvfb.
#include "render/material.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "bench_gl.h"
// After the library headers: it brings in the X11 headers and their macros.
#include "../tests/display/gl_interpose.h"

namespace {

const int GEOBS = 40;
const int GRID = 50; // 50 x 50 cells, 2 triangles each: 5000 triangles per geob
const int FRAMES = 10;
const int SIZE = 256;

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 8;
    bench::RendererWindow w("bench_frame", SIZE);
    if (!w.ok())
        return 1;
    bench::PrintLoad("bench_frame");

    DTexture *tex[3] = {bench::CheckerTexture(120, 60, 20), bench::CheckerTexture(40, 40, 40), bench::CheckerTexture(10, 30, 50)};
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
    bench::StackedGrids(geode, shader, GEOBS, GRID);
    DShaderRender queue;
    queue.Add(shader);
    queue.Add(&geode);

    auto rendererFrame = [&]() { w.Frame(&queue); };
    std::vector<bench::GeobBuffers> buffers = bench::Upload(geode, false);

    auto referenceFrame = [&]() {
        bench::BeginTexturedReference(SIZE);
        glBlendFunc(GL_ONE, GL_ONE);
        for (const bench::GeobBuffers &b : buffers)
        {
            bench::BindTexturedArrays(b);
            for (int p = 0; p < 3; p++)
            {
                glBindTexture(GL_TEXTURE_2D, tex[p]->GetTexID());
                if (p == 1)
                    glEnable(GL_BLEND);
                glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
            }
            glDisable(GL_BLEND);
        }
        bench::EndTexturedReference();
    };

    // The same picture on both sides, or nothing is timed.
    if (!bench::RendererMatches("bench_frame", SIZE, referenceFrame, rendererFrame))
        return 1;

    // GL calls of one frame of each side.
    gli::Reset();
    referenceFrame();
    long refCalls = gli::total;
    gli::Reset();
    rendererFrame();
    long renCalls = gli::total;

    bench::Interleaved t = bench::TimeInterleaved(referenceFrame, rendererFrame, rounds, FRAMES);
    DDrawStats *st = w.renderer.GetDrawStats();
    printf("model: %d geobs, %d triangles a pass, shader passes %d, %d render calls\n", geode.GetGeobCount(),
           st->triangles / 3, shader->stats->passes, st->renderCalls);
    bench::PrintSides(t, refCalls, renCalls);
    bench::PrintLoad("bench_frame");
    bench::Figure("frame_time_ratio", t.ratio(), "<=", 1.05);

    for (DTexture *tx : tex)
        delete tx;
    return 0;
}
