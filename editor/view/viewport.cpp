// What the editor does on every pass of the loop: paint the three views with the thumbnails and
// the statistics, and handle the keys, drags and panel notifications no window took.
#include "app/commands.h"
#include "app/editor.h"
#include "app/live_reload.h"
#include "core/session.h"
#include "core/settings.h"
#include "layout.h"
#include "motionblur.h"
#include "picking.h"
#include "screenshot.h"
#include "thumbnails.h"
#include "ui/message_window.h"
#include "ui/panels.h"
#include "ui/statusline.h"
#include "viewcontrol.h"
#include "welcome.h"

#include "render/fps.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/trackball.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <cstdio>

void SetModelAngles(const float *angles)
{
    editor.view.FixAngles(angles);
}

static QWindow *ViewWindow()
{
    if (!qapp)
        return nullptr;
    return qapp->GetView() ? (QWindow *)qapp->GetView() : (QWindow *)qapp->GetShell();
}

static void ViewSize(int &w, int &h)
{
    QWindow *win = ViewWindow();
    w = win ? win->GetWidth() : 0;
    h = win ? win->GetHeight() : 0;
}

static void SetFog()
{
    QInfo *settings = editor.settings.Mod();
    float s = editor.settings.ModelSize();
    float f = settings ? settings->GetFloat("graphics.fog", 0.0f) : 0.0f;
    DPipe *pipe = editor.pipe;
    if (f != 0.0f) {
        if (!pipe->IsEnabled(DPE_FOG))
            pipe->Enable(DPC_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_DENSITY, 0.001f);
        glFogf(GL_FOG_START, s * 0.5f);
        glFogf(GL_FOG_END, s * 2.0f);
        glHint(GL_FOG_HINT, GL_DONT_CARE);
    } else {
        pipe->Disable(DPC_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, s * 2.0f);
        glFogf(GL_FOG_END, s * 5.0f);
    }
}

// Through the state cache: a frame's cache has read the lighting switches already, and 2D
// drawing before it (the canvas's text) may have switched them off.
static void SetLight()
{
    static const float position[4] = {-0.5f, 0.5f, -1.5f, 0.0f};
    static const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    editor.pipe->Enable(DPC_LIGHTING);
    editor.pipe->Enable(DPC_LIGHT0);
    glPushMatrix();
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glPopMatrix();
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
}

// One draw of the render queue through the camera, the model placed by 'place' after the fog
// and the light are set, showing what the options ask for.
template <typename Place> static void RenderQueue(DCamera &camera, Place place, const DDrawOptions &options)
{
    if (!editor.model || !editor.renderer)
        return;
    DRenderer *r = editor.renderer;
    r->BeginFrame();
    camera.InstallState(editor.pipe);
    SetFog();
    SetLight();
    place();
    DDrawOptions through = options;
    through.camera = &camera;
    r->Render(editor.queue, through);
    r->EndFrame();
}

void DrawModelFramed(const DCamera &camera, const float angles[3], const float centre[3], const DDrawOptions &options)
{
    DCamera framed = camera;
    RenderQueue(
        framed,
        [&] {
            ViewTurn(angles);
            glTranslatef(-centre[0], -centre[1], -centre[2]);
        },
        options);
}

// The model in view column k (of three), as the user turned it.
static void DrawColumn(int k, int viewW, int viewH, const DDrawOptions &options)
{
    DCamera column = editor.camera;
    column.vx = k * viewW / 3;
    column.vy = viewH - column.vh;
    RenderQueue(
        column, [] { editor.view.Apply(editor.view.Angles()); }, options);
}

static void DrawStatistics(const EditSession &session, QCanvas *cv)
{
    editor.fps->Tick((int)editor.clock.NowMs());
    cv->SetColor(255, 255, 255, 255);
    if (qapp && qapp->GetArialFont())
        cv->SetFont(qapp->GetArialFont());
    char line[256];
    int y = 20;
    DShader *shader = session.GetShader();
    if (shader) {
        // What is being edited, so the user never has to guess.
        snprintf(line, sizeof line, "Shader: %s, layer %d of %d", shader->GetName(), session.GetLayer() + 1,
                 shader->layerCount);
        cv->Text(line, 20, y);
        y += 20;
    }
    snprintf(line, sizeof line, "FPS: %.2f", editor.fps->GetFPS());
    cv->Text(line, 20, y);
    if (!shader)
        return;
    DShaderStats *stats = shader->GetStats();
    int passes = stats ? stats->passes : 0;
    snprintf(line, sizeof line, "Shader passes: %d", passes);
    cv->Text(line, 20, y += 20);
    for (int p = 0; stats && p < passes && p < DSHADER_MAX_PASSES; p++) {
        snprintf(line, sizeof line, "Pass %d: %d texture unit(s)", p + 1, stats->units[p]);
        cv->Text(line, 20, y += 20);
    }
    DDrawStats *ds = editor.renderer ? editor.renderer->GetDrawStats() : nullptr;
    snprintf(line, sizeof line, "#vertices: %d", ds ? ds->triangles : 0);
    cv->Text(line, 20, y += 20);
    snprintf(line, sizeof line, "#render calls: %d", ds ? ds->renderCalls : 0);
    cv->Text(line, 20, y += 20);
}

// The 2D text over the views: the statistics at the top, the status line at the bottom.
static void DrawOverlays(const EditSession &session)
{
    QWindow *win = ViewWindow();
    QCanvas *cv = win ? win->GetCanvas() : nullptr;
    if (!cv)
        return;
    // Leaving 3D mode sets the canvas's own 2D state up again after the model's drawing.
    cv->Begin3D();
    cv->End3D();
    DrawStatistics(session, cv);
    DrawWelcome(cv);
    DrawStatusLine(cv, win->GetWidth(), win->GetHeight());
}

void PaintView(EditSession &session)
{
    SelectViewContext();
    int viewW, viewH;
    ViewSize(viewW, viewH);
    glClearColor(0.1f, 0.1f, 0.4f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (editor.pipe) {
        SetFog();
        SetLight();
    }
    DShader *shader = session.GetShader();
    if (shader && editor.pipe) {
        int count = shader->layerCount;
        int edit = session.GetLayer();
        bool editValid = edit >= 0 && edit < count && edit < DSHADER_MAX_LAYERS;

        // Column 0: the edited layer alone, drawn as a one-layer shader; column 1: the layers up
        // to the edited one; column 2: the whole shader.
        if (editValid) {
            DDrawOptions layers;
            layers.ranged = shader;
            layers.firstLayer = edit;
            layers.endLayer = edit + 1;
            DrawColumn(0, viewW, viewH, layers);
            layers.firstLayer = 0;
            DrawColumn(1, viewW, viewH, layers);
        }
        DrawColumn(2, viewW, viewH, DDrawOptions());

        DrawThumbnails(shader, edit, viewW, viewH);
    }
    DrawOverlays(session);
}

void EditorIdle()
{
    EditorFollowRootSize();
    QWindow *win = ViewWindow();
    if (!win || !win->IsEnabled())
        return;
    editor.view.AnglesAt(editor.clock.NowMs());
    UpdateLiveReload(*editor.session);
    PaintView(*editor.session);
    if (editor.blur.Present(dynamic_cast<QDraw *>(win), editor.settings.Mod()))
        LiveReloadFramePresented();
}

int PickLayer(const EditSession &session, QEvent *event)
{
    DShader *shader = session.GetShader();
    if (!shader)
        return -1;
    int w, h;
    ViewSize(w, h);
    int layer = ThumbnailAt(shader, event->x, event->y, w, h);
    QDebug("e @%d, %d,  layer %d\n", event->x, event->y, layer);
    return layer;
}

// ctrl+left click in a model column: the surface's shader becomes the edited one, at layer 0.
static void PickShaderAt(EditSession &session, int x, int y)
{
    int w, h;
    ViewSize(w, h);
    DShader *picked = PickSurface(x, y, w, h, editor.view);
    if (!picked)
        return;
    session.Select(picked, 0);
}

// The view's own mouse handling: ctrl+left picks a surface, the left button rotates, the middle
// button pans, the wheel zooms. True when the event was used up here.
static bool ViewMouse(EditSession &session, QEvent *event, QWindow *view)
{
    ViewControl &vc = editor.view;
    if (event->type == EV_WHEEL) {
        if (view && event->target == view)
            vc.Zoom(event->code);
        return true;
    }
    if (event->type == EV_BUTTONPRESS && view && event->target == view && event->code == 1 && qapp &&
        (qapp->GetModifiers() & QMOD_CONTROL)) {
        PickShaderAt(session, event->x, event->y);
        return true;
    }
    if (event->type == EV_MOTION) {
        if ((vc.dragButtons & 7) == 1) {
            // The trackball square is the model column the drag is in.
            int w, h;
            ViewSize(w, h);
            int column = w > 0 ? vc.lastX * 3 / w : 0;
            column = column < 0 ? 0 : column > 2 ? 2 : column;
            vc.Rotate(nullptr, column * w / 3, 0, editor.camera.vw, vc.lastX, vc.lastY, event->x, event->y);
        } else if ((vc.dragButtons & 7) == 2) {
            vc.Pan(event->x - vc.lastX, event->y - vc.lastY);
        }
    }
    return false;
}

bool EditorEvent(QEvent *event)
{
    QWindow *view = qapp ? (QWindow *)qapp->GetView() : nullptr;
    DTransform &tf = editor.transform;
    EditSession &session = *editor.session;
    ViewControl &vc = editor.view;
    if (ViewMouse(session, event, view))
        return true;
    switch (event->type) {
    case EV_BUTTONPRESS:
        if (view && event->target == view && event->code == 1) {
            int w, h;
            ViewSize(w, h);
            if (StatusLineAt(event->y, h)) {
                ShowMessageList();
                return true;
            }
        }
        if (view && event->target == view && event->code >= 1 && event->code <= 3) {
            vc.dragButtons |= 1 << (event->code - 1);
            vc.lastX = event->x;
            vc.lastY = event->y;
            int layer = PickLayer(session, event);
            if (layer >= 0)
                session.SelectLayer(layer);
        }
        break;
    case EV_BUTTONRELEASE:
        if (event->code >= 1 && event->code <= 3)
            vc.dragButtons &= ~(1 << (event->code - 1));
        break;
    case EV_MOTION: {
        int dx = event->x - vc.lastX;
        int dy = event->y - vc.lastY;
        if ((vc.dragButtons & 1) && editor.trackball)
            editor.trackball->Drag(vc.lastX, vc.lastY, event->x, event->y);
        if ((vc.dragButtons & 5) == 5) {
            tf.pos[0] += (float)((dx * 400) / 720);
            tf.pos[1] -= (float)((dy * 400) / 576);
        } else if (vc.dragButtons & 1) {
            tf.angle[0] += dy * 0.5208333333333333f;
            tf.angle[1] += dx * 0.4166666666666667f;
        } else if (vc.dragButtons & 4) {
            tf.angle[2] += dy * 0.5208333333333333f;
            tf.pos[2] += dx;
        }
        vc.lastX = event->x;
        vc.lastY = event->y;
        return true;
    }
    default:
        break;
    }
    if (event->type == EV_NOTIFY)
        editor.panels->Notify(event->target);
    // Closing the root window asks about unsaved changes first.
    if (event->type == EV_CLOSE && qapp && event->target == (QWindow *)qapp->GetShell()) {
        EditorQuit();
        return true;
    }
    // Files dropped anywhere on the windows: on a thumbnail of the view, a picture is its map.
    if (event->type == EV_DROP) {
        EditorDropFiles(QDroppedFiles(event), view && event->target == view ? PickLayer(session, event) : -1);
        return true;
    }
    if (event->type != EV_KEYPRESS)
        return false;

    switch (event->code) {
    case QMOD_SHIFT | 'Q':
        EditorQuit();
        break;
    case QMOD_CONTROL | 'S':
        EditorSave();
        break;
    case QMOD_CONTROL | QMOD_SHIFT | 'S':
        EditorSaveAs();
        break;
    case QMOD_CONTROL | 'O':
        EditorOpenDialog();
        break;
    case QMOD_CONTROL | QMOD_SHIFT | 'O':
        EditorOpenRecent();
        break;
    case QMOD_CONTROL | 'R':
        ReloadFromDisk();
        break;
    case QMOD_CONTROL | 'Z':
        session.Undo();
        break;
    case QMOD_CONTROL | 'Y':
    case QMOD_CONTROL | QMOD_SHIFT | 'Z':
        session.Redo();
        break;
    case 'R':
        QDebug("tf: @%f,%f,%f angle %f,%f,%f scale %f,%f,%f\n", tf.pos[0], tf.pos[1], tf.pos[2], tf.angle[0],
               tf.angle[1], tf.angle[2], tf.scale[0], tf.scale[1], tf.scale[2]);
        break;
    case 'M':
        editor.panels->SetMode(editor.panels->GetMode() == 0 ? 1 : 0);
        break;
    case 'W':
        if (editor.renderer)
            editor.renderer->ToggleFlags(DRF_PAINT_WIREFRAME);
        break;
    case 'N':
        if (editor.renderer)
            editor.renderer->ToggleFlags(DRF_PAINT_NORMALS);
        break;
    case 'L':
        ShowMessageList();
        break;
    case QKEY_F12:
        EditorScreenshot();
        break;
    case QKEY_PAGE_DOWN:
        session.SelectLayer(session.GetLayer() + 1);
        break;
    case QKEY_PAGE_UP:
        session.SelectLayer(session.GetLayer() - 1);
        break;
    case QKEY_SPACE:
        vc.ToggleTurning(editor.clock.NowMs());
        break;
    case QKEY_HOME:
        vc.Reset(editor.clock.NowMs());
        break;
    default:
        break;
    }
    return false;
}
