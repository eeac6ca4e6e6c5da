// Canvas text over a 3D frame: a 16 000-triangle model fills a 768 x 768 window, then eight
// lines of 16-pixel text are drawn over it, as the editor's statistics are. Three frames are
// timed in interleaved rounds: the model alone, the model with the text drawn through the font's
// bitmap display lists (raster position and glyph bitmaps), and the model with the text drawn by
// QCanvas::Text. The two text pictures are compared pixel for pixel before anything is timed.
// Run under Xvfb.
#include "render/material.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/font.h"
#include "bench_gl.h"

namespace {

const int GEOBS = 20;
const int GRID = 20;
const int FRAMES = 20;
const int SIZE = 768;
const int LINES = 8;

const char *kLines[LINES] = {"Shader: car_body, layer 1 of 3", "FPS: 24.50", "Shader passes: 2",
                             "Pass 1: 2 texture unit(s)", "Pass 2: 1 texture unit(s)", "#vertices: 200000",
                             "#render calls: 80", "Status: ready (C:/cars/sample/body.shd)"};

} // namespace

int main(int argc, char **argv)
{
    int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 6;
    bench::RendererWindow w("bench_text", SIZE);
    if (!w.ok())
        return 1;
    bench::PrintLoad("bench_text");

    DTexture *tex = bench::CheckerTexture(200, 70, 40);
    DShader *shader = new DShader;
    shader->name = "bench";
    shader->flags = 0;
    shader->layerCount = 1;
    shader->layer[0].texture = tex;
    shader->layer[0].texEnv = GL_MODULATE;
    shader->EnsureStats();
    DGeode geode("bench.kmf");
    bench::StackedGrids(geode, shader, GEOBS, GRID);
    DShaderRender queue;
    queue.Add(shader);
    queue.Add(&geode);

    QFont font("arial", 16, 0, 2, 0);
    if (!font.Create(w.ctx))
    {
        fprintf(stderr, "bench_text: no font\n");
        return 1;
    }
    QCanvas cv(&w.win);
    cv.SetGLContext(w.ctx);
    cv.SetFont(&font);
    cv.SetColor(255, 255, 255, 255);

    auto scene = [&]() {
        w.Frame(&queue);
        // The 2D set-up the editor gives the overlays after the model.
        cv.Begin3D();
        cv.End3D();
    };
    // The text as the font's display lists draw it: the raster position moved to each line's
    // baseline, then one list a byte.
    auto listsFrame = [&]() {
        scene();
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
        glListBase(font.GetListBase());
        for (int i = 0; i < LINES; i++)
        {
            const int b = SIZE - (20 + 20 * i + font.GetAscent());
            glRasterPos2i(0, 0);
            glBitmap(0, 0, 0, 0, 20.0f, (float)b, nullptr);
            glCallLists((GLsizei)strlen(kLines[i]), GL_UNSIGNED_BYTE, kLines[i]);
        }
    };
    auto canvasFrame = [&]() {
        scene();
        for (int i = 0; i < LINES; i++)
            cv.Text(kLines[i], 20, 20 + 20 * i);
    };

    listsFrame();
    const std::vector<uint8_t> want = bench::Grab(SIZE, SIZE);
    canvasFrame();
    if (!bench::SamePicture("canvas text against list text", bench::Grab(SIZE, SIZE), want))
    {
        fprintf(stderr, "bench_text: the canvas's text differs from the lists' text\n");
        return 1;
    }

    bench::Interleaved cost = bench::TimeInterleaved(scene, listsFrame, rounds, FRAMES);
    bench::Interleaved cure = bench::TimeInterleaved(listsFrame, canvasFrame, rounds, FRAMES);
    printf("model: %d geobs, %d triangles; %d lines of text\n", geode.GetGeobCount(), GEOBS * GRID * GRID * 2,
           LINES);
    printf("model alone:            %.2f ms/frame\n", cost.referenceMs());
    printf("model + display lists:  %.2f ms/frame (second series %.2f)\n", cost.measuredMs(), cure.referenceMs());
    printf("model + canvas text:    %.2f ms/frame\n", cure.measuredMs());
    printf("rounds (ms/frame, model | lists):");
    for (size_t i = 0; i < cost.reference.size(); i++)
        printf(" %.1f|%.1f", cost.reference[i], cost.measured[i]);
    printf("\nrounds (ms/frame, lists | canvas):");
    for (size_t i = 0; i < cure.reference.size(); i++)
        printf(" %.1f|%.1f", cure.reference[i], cure.measured[i]);
    printf("\n");
    bench::PrintLoad("bench_text");
    const double textLists = cure.referenceMs() - cost.referenceMs();
    const double textCanvas = cure.measuredMs() - cost.referenceMs();
    printf("figure: text_lists_ms = %.3f\n", textLists);
    printf("figure: text_frame_ratio = %.3f\n", cure.ratio());
    bench::Figure("text_canvas_ms", textCanvas, "<=", 1.0);

    delete tex;
    return 0;
}
