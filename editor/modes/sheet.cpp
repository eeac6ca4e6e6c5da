// "--sheet": a contact sheet of the shader file, written as one PNG. Every cell (title, name,
// model parts, layer thumbnails) is drawn in the top left corner of the 3D view with the view's
// own drawing code, read back and put in its place in a picture in memory, so the sheet may be
// larger than the view and needs nothing the view does not have.
#include "app/editor.h"
#include "core/cmdline.h"
#include "core/session.h"
#include "core/shadernames.h"
#include "core/sheet_frame.h"
#include "core/sheet_layout.h"
#include "png_write.h"
#include "view/thumbnails.h"

#include "render/camera.h"
#include "render/geode.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/file.h"
#include "vireo/font.h"
#include "vireo/gl.h"
#include "vireo/info.h"
#include "vireo/platform/platform.h"
#include "vireo/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The sheet's background and the model cells' background (the view's clear colour).
const float SHEET_BACK[3] = {0.13f, 0.13f, 0.15f};
const float MODEL_BACK[3] = {0.1f, 0.1f, 0.4f};
// A three-quarter view from above when no angles are given.
const float DEFAULT_ANGLES[3] = {-25.0f, 145.0f, 0.0f};

// The model's parts drawn with one shader: the geobs whose render item uses it, and their
// vertices.
struct ShaderParts
{
    int geobs = 0;
    std::vector<float> points;
};

ShaderParts FindParts(DShaderRender *queue, DShader *shader)
{
    ShaderParts parts;
    for (int i = 0; queue && i < queue->GetItemCount(); i++) {
        DRenderItem *item = queue->GetItem(i);
        if (!item || !item->geob || item->shader != shader)
            continue;
        const DGeob *g = item->geob;
        if (g->vertices && g->vertexCount > 0)
            parts.points.insert(parts.points.end(), g->vertices, g->vertices + (size_t)g->vertexCount * 3);
        parts.geobs++;
    }
    return parts;
}

// The sheet in memory and the view it draws its cells in.
class Sheet
{
public:
    Sheet(QWindow *view, const SheetLayout &layout) : view(view), layout(layout)
    {
        viewW = view->GetWidth();
        viewH = view->GetHeight();
        pixels.resize((size_t)layout.width * (size_t)layout.height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i + 0] = (uint8_t)(SHEET_BACK[0] * 255.0f + 0.5f);
            pixels[i + 1] = (uint8_t)(SHEET_BACK[1] * 255.0f + 0.5f);
            pixels[i + 2] = (uint8_t)(SHEET_BACK[2] * 255.0f + 0.5f);
            pixels[i + 3] = 255;
        }
    }

    // Clears the scratch corner (w x h at the view's top left) to a colour, depth included.
    void Clear(int w, int h, const float rgb[3])
    {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, viewH - h, w, h);
        glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }

    // Copies the scratch corner into the sheet with its top left at (x, top).
    void Take(int x, int top, int w, int h)
    {
        cell.resize((size_t)w * (size_t)h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadBuffer(GL_BACK);
        glReadPixels(0, viewH - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, cell.data());
        // Both are bottom-up: the cell's row j lands on the sheet's row (height - top - h + j).
        for (int j = 0; j < h; j++) {
            const int row = layout.height - top - h + j;
            if (row < 0 || row >= layout.height || x < 0 || x + w > layout.width)
                continue;
            memcpy(&pixels[((size_t)row * layout.width + x) * 4], &cell[(size_t)j * w * 4], (size_t)w * 4);
        }
    }

    // Text in the scratch corner at (x, y) from its top left, cut with "..." to maxW pixels.
    void Text(const std::string &text, int x, int y, int maxW, int grey)
    {
        QCanvas *cv = view->GetCanvas();
        QFont *font = qapp ? qapp->GetArialFont() : nullptr;
        if (!cv || !font)
            return;
        // Leaving 3D mode sets the canvas's own 2D state up again after 3D drawing.
        cv->Begin3D();
        cv->End3D();
        cv->SetFont(font);
        cv->SetColor(grey, grey, grey, 255);
        std::string shown = text;
        if (font->GetWidth(shown.c_str()) > maxW) {
            while (!shown.empty() && font->GetWidth((shown + "...").c_str()) > maxW)
                shown.pop_back();
            shown += "...";
        }
        cv->Text(shown.c_str(), x, y);
    }

    // One line centred in the scratch corner's w x h.
    void CentredText(const std::string &text, int w, int h, int grey)
    {
        QFont *font = qapp ? qapp->GetArialFont() : nullptr;
        const int textW = font ? std::min(font->GetWidth(text.c_str()), w - 12) : 0;
        Text(text, (w - textW) / 2, (h - LineHeight()) / 2, w - 12, grey);
    }

    int LineHeight() const
    {
        QFont *font = qapp ? qapp->GetArialFont() : nullptr;
        return font && font->GetHeight() > 0 ? font->GetHeight() : 18;
    }

    QWindow *view;
    const SheetLayout &layout;
    int viewW = 0, viewH = 0;
    std::vector<uint8_t> pixels; // RGBA, bottom-up as GL reads them
    std::vector<uint8_t> cell;
};

std::string Plural(int n, const char *word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

void DrawTitle(Sheet &sheet, const std::string &title)
{
    const SheetLayout &l = sheet.layout;
    const int w = l.width < sheet.viewW ? l.width : sheet.viewW;
    sheet.Clear(w, l.titleH, SHEET_BACK);
    sheet.Text(title, l.gap, (l.titleH - sheet.LineHeight()) / 2, w - 2 * l.gap, 255);
    sheet.Take(0, 0, w, l.titleH);
}

void DrawName(Sheet &sheet, int row, DShader *shader, const ShaderParts &parts)
{
    const SheetLayout &l = sheet.layout;
    const int line = sheet.LineHeight();
    sheet.Clear(l.nameW, l.cell, SHEET_BACK);
    sheet.Text(ShaderShownName(shader), 6, 6, l.nameW - 12, 255);
    sheet.Text(Plural(shader->layerCount, "layer"), 6, 6 + line + 4, l.nameW - 12, 170);
    sheet.Text(parts.geobs ? "used by " + Plural(parts.geobs, "geob") : "used by no geob", 6, 6 + 2 * (line + 4),
               l.nameW - 12, 170);
    sheet.Take(l.NameX(), l.RowTop(row), l.nameW, l.cell);
}

void DrawModel(Sheet &sheet, int row, DShader *shader, const ShaderParts &parts, const float angles[3])
{
    const SheetLayout &l = sheet.layout;
    sheet.Clear(l.cell, l.cell, MODEL_BACK);
    if (parts.geobs > 0 && editor.model) {
        // The parts, turned by the angles, fill the cell with a small margin.
        DCamera camera;
        camera.SetViewport(0, sheet.viewH - l.cell, l.cell, l.cell);
        camera.aspect = 1.0f;
        const SheetFrame frame = FramePoints(parts.points, angles, camera.fov, 0.9f);
        camera.SetEye(0.0f, 0.0f, -frame.distance);
        camera.SetTarget(0.0f, 0.0f, 0.0f);
        camera.SetPlanes(frame.nearPlane, frame.farPlane);
        // The shader's own parts with their shaded surfaces; the view's wire and normal
        // overlays stay off here.
        DDrawOptions options;
        options.only = shader;
        options.overlays = 0;
        DrawModelFramed(camera, angles, frame.centre, options);
    } else {
        sheet.CentredText(editor.model ? "no geob uses it" : "no model", l.cell, l.cell, 200);
    }
    sheet.Take(l.ModelX(), l.RowTop(row), l.cell, l.cell);
}

void DrawLayers(Sheet &sheet, int row, DShader *shader, const DShaderState &state)
{
    const SheetLayout &l = sheet.layout;
    const int count = shader->layerCount < DSHADER_MAX_LAYERS ? shader->layerCount : DSHADER_MAX_LAYERS;
    for (int i = 0; i < count && i < l.columns; i++) {
        sheet.Clear(l.cell, l.cell, SHEET_BACK);
        const float half = l.cell * 0.5f;
        DrawThumbnailAt(shader, i, half, sheet.viewH - half, half, sheet.viewW, sheet.viewH);
        sheet.Take(l.LayerX(i), l.RowTop(row), l.cell, l.cell);
        // Under it the layer's number, counted from 1 as the view counts, and its map.
        const char *map = i < state.layerCount ? state.map[i].GetText() : nullptr;
        sheet.Clear(l.cell, l.captionH, SHEET_BACK);
        sheet.Text(std::to_string(i + 1) + ": " + (map && *map ? map : "no map"), 2, 2, l.cell - 4, 190);
        sheet.Take(l.LayerX(i), l.RowTop(row) + l.cell, l.cell, l.captionH);
    }
}

int Fail(const std::string &why)
{
    fprintf(stderr, "lacquer: --sheet: %s\n", why.c_str());
    return 1;
}

} // namespace

int EditorSheetPicture(const EditorOptions &opt)
{
    // Checked before anything starts: the application ends the process when it finds no display.
    const char *shaderFile = EditorShaderFile();
    if (!QFileExists(shaderFile))
        return Fail(std::string("no shader file '") + shaderFile + "' here (run it in the folder of a lacquer.ini)");
    if (!plat::OpenDisplay(nullptr))
        return Fail(NoDisplayMessage());
    QApp *app = EditorStart();
    QWindow *view = app ? (app->GetView() ? (QWindow *)app->GetView() : (QWindow *)app->GetShell()) : nullptr;
    if (!view || view->GetWidth() <= 0 || view->GetHeight() <= 0)
        return Fail("no 3D view to draw with");
    const std::string problem = EditorStartProblem();
    if (!problem.empty())
        return Fail("can't draw the model with its shaders:\n" + problem);
    const ShaderDocument *doc = &editor.session->Document();
    if (doc->GetShaderCount() == 0)
        return Fail(std::string("'") + shaderFile + "' holds no shader");

    int maxLayers = 0;
    for (int i = 0; i < doc->GetShaderCount(); i++)
        if (doc->GetShader(i) && doc->GetShader(i)->layerCount > maxLayers)
            maxLayers = doc->GetShader(i)->layerCount;
    SheetLayout layout;
    std::string error;
    if (!MakeSheetLayout(doc->GetShaderCount(), maxLayers > DSHADER_MAX_LAYERS ? DSHADER_MAX_LAYERS : maxLayers,
                         view->GetWidth(), view->GetHeight(), layout, error))
        return Fail(error);

    SelectViewContext();
    const float *angles = opt.haveAngles ? opt.angles : DEFAULT_ANGLES;
    std::vector<uint8_t> pixels;
    try {
        Sheet sheet(view, layout);
        std::string title = std::string(doc->GetPath()) + ": " + Plural(doc->GetShaderCount(), "shader");
        if (editor.model)
            title += std::string(", model ") + editor.model->GetName();
        DrawTitle(sheet, title);
        for (int row = 0; row < doc->GetShaderCount(); row++) {
            DShader *shader = doc->GetShader(row);
            if (!shader)
                continue;
            const ShaderParts parts = FindParts(editor.queue, shader);
            DrawName(sheet, row, shader, parts);
            DrawModel(sheet, row, shader, parts, angles);
            DrawLayers(sheet, row, shader, doc->State(row));
        }
        pixels.swap(sheet.pixels);
    } catch (const std::bad_alloc &) {
        return Fail("not enough memory for a sheet of " + std::to_string(layout.width) + "x" +
                    std::to_string(layout.height) + " pixels");
    }

    std::string why;
    if (!WritePNG(opt.sheetPath.c_str(), pixels.data(), layout.width, layout.height, why)) {
        fprintf(stderr, "lacquer: can't write '%s': %s\n", opt.sheetPath.c_str(), why.c_str());
        return 1;
    }
    printf("lacquer: wrote %s (%dx%d, %s)\n", opt.sheetPath.c_str(), layout.width, layout.height,
           Plural(layout.rows, "shader").c_str());
    return 0;
}
