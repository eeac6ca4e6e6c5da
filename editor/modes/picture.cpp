// The command-line options applied to the running editor, and "--render": the 3D view drawn
// once and written as a PNG file, with no loop and no window shown.
#include "app/editor.h"
#include "core/cmdline.h"
#include "core/session.h"
#include "core/shadernames.h"
#include "png_write.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/app.h"
#include "vireo/gl.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool EditorApplyOptions(EditSession &session, const EditorOptions &opt)
{
    if (opt.haveAngles)
        SetModelAngles(opt.angles);
    if (!opt.shader.empty()) {
        std::string why;
        DShader *s = FindShaderNamed(editor.queue, opt.shader, why);
        if (!s) {
            fprintf(stderr, "lacquer: --shader: %s\n", why.c_str());
            return false;
        }
        session.Select(s, 0);
    }
    if (opt.layer >= 0) {
        int count = session.GetShader() ? session.GetShader()->layerCount : 0;
        if (opt.layer >= count || !session.SelectLayer(opt.layer)) {
            fprintf(stderr, "lacquer: --layer %d: the shader has %d layer%s\n", opt.layer, count,
                    count == 1 ? "" : "s");
            return false;
        }
    }
    return true;
}

std::string NoDisplayMessage()
{
    const char *variable = plat::DisplayVariable();
    const char *name = plat::DisplayName(nullptr);
    std::string s = "no display to draw with";
    if (!variable)
        return s + " (" + name + ")";
    s += *name ? std::string(": can't open ") + variable + "=" + name : std::string(": ") + variable + " is not set";
    return s + " (pictures are drawn without one unless LACQUER_PLATFORM asks for " + plat::BackendName() + ")";
}

int EditorRenderPicture(const EditorOptions &opt)
{
    // The application ends the process when it finds no display; a picture that cannot be made
    // must fail instead, so the display is opened here first.
    if (!plat::OpenDisplay(nullptr)) {
        fprintf(stderr, "lacquer: --render: %s\n", NoDisplayMessage().c_str());
        return 1;
    }
    QApp *app = EditorStart();
    QWindow *view = app ? (app->GetView() ? (QWindow *)app->GetView() : (QWindow *)app->GetShell()) : nullptr;
    if (!view || view->GetWidth() <= 0 || view->GetHeight() <= 0) {
        fprintf(stderr, "lacquer: --render: no 3D view to draw\n");
        return 1;
    }
    // A picture without the model or its shaders is not the one asked for.
    const std::string problem = EditorStartProblem();
    if (!problem.empty()) {
        fprintf(stderr, "lacquer: --render: can't draw the model with its shaders:\n%s\n", problem.c_str());
        return 1;
    }
    EditSession &session = *editor.session;
    if (!EditorApplyOptions(session, opt))
        return 2;
    PaintView(session);
    glFinish();

    const int w = view->GetWidth(), h = view->GetHeight();
    std::vector<uint8_t> px((size_t)w * (size_t)h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    std::string why;
    if (!WritePNG(opt.renderPath.c_str(), px.data(), w, h, why)) {
        fprintf(stderr, "lacquer: can't write '%s': %s\n", opt.renderPath.c_str(), why.c_str());
        return 1;
    }
    printf("lacquer: wrote %s (%dx%d)\n", opt.renderPath.c_str(), w, h);
    return 0;
}
