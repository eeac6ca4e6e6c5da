// What the editor does on every pass of the loop: paint the three views with the thumbnails and
// the statistics, and handle the keys, drags and panel notifications no window took.
#include "app/editor.h"
#include "layout.h"
#include "app/live_reload.h"
#include "ui/message_window.h"
#include "ui/panels.h"
#include "picking.h"
#include "screenshot.h"
#include "ui/session.h"
#include "core/settings.h"
#include "ui/statusline.h"
#include "thumbnails.h"
#include "welcome.h"
#include "viewcontrol.h"

#include "render/fps.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/window.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/trackball.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <cstdio>

static float modelAngles[3];
static bool anglesFixed = false;

void SetModelAngles(const float *angles)
{
    anglesFixed = angles != nullptr;
    if (angles)
        for (int i = 0; i < 3; i++)
            modelAngles[i] = angles[i];
}
// Motion blur: -2 before the first frame, -1 off, else the frames accumulated so far.
static int blurCounter = -2;
static int blurFrames;
static int dragButtons;
static int lastX, lastY;

static int NowMs()
{
    return editor.timer ? editor.timer->GetMilliSeconds() : 0;
}

DShaderLayer *EditedLayer()
{
    DShader *s = editor.shader;
    if (!s || editor.editLayer < 0 || editor.editLayer >= s->layerCount || editor.editLayer >= DSHADER_MAX_LAYERS)
        return nullptr;
    return &s->layer[editor.editLayer];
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
    QInfo *settings = EditorSettings();
    float s = EditorModelSize();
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
// and the light are set.
template <typename Place> static void RenderQueue(DCamera *camera, Place place)
{
    if (!editor.model || !editor.renderer || !camera)
        return;
    DRenderer *r = editor.renderer;
    r->BeginFrame();
    r->SetCamera(camera);
    SetFog();
    SetLight();
    place();
    r->Render(editor.queue);
    r->EndFrame();
}

static void DrawModel()
{
    RenderQueue(&editorCamera, [] { ViewApply(modelAngles); });
}

void DrawModelFramed(DCamera *camera, const float angles[3], const float centre[3])
{
    RenderQueue(camera, [&] {
        ViewTurn(angles);
        glTranslatef(-centre[0], -centre[1], -centre[2]);
    });
}

static void SetColumn(int k, int viewW, int viewH)
{
    editorCamera.vx = k * viewW / 3;
    editorCamera.vy = viewH - editorCamera.vh;
}

static void DrawStatistics(QCanvas *cv)
{
    editor.fps->Tick();
    cv->SetColor(255, 255, 255, 255);
    if (qapp && qapp->GetArialFont())
        cv->SetFont(qapp->GetArialFont());
    char line[256];
    int y = 20;
    DShader *shader = editor.shader;
    if (shader)
    {
        // What is being edited, so the user never has to guess.
        snprintf(line, sizeof line, "Shader: %s, layer %d of %d", shader->GetName(), editor.editLayer + 1,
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
static void DrawOverlays()
{
    QWindow *win = ViewWindow();
    QCanvas *cv = win ? win->GetCanvas() : nullptr;
    if (!cv)
        return;
    // Leaving 3D mode sets the canvas's own 2D state up again after the model's drawing.
    cv->Begin3D();
    cv->End3D();
    DrawStatistics(cv);
    DrawWelcome(cv);
    DrawStatusLine(cv, win->GetWidth(), win->GetHeight());
}

void PaintView()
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
    DShader *shader = editor.shader;
    if (shader && editor.pipe) {
        int count = shader->layerCount;
        int edit = editor.editLayer;
        bool editValid = edit >= 0 && edit < count && edit < DSHADER_MAX_LAYERS;

        // Column 0: the edited layer alone, drawn as a one-layer shader.
        SetColumn(0, viewW, viewH);
        if (editValid) {
            DShaderLayer saved = shader->layer[0];
            if (edit != 0)
                shader->layer[0] = shader->layer[edit];
            shader->layerCount = 1;
            DrawModel();
            shader->layer[0] = saved;
            shader->layerCount = count;
        }

        // Column 1: the layers up to the edited one.
        SetColumn(1, viewW, viewH);
        if (editValid) {
            shader->layerCount = edit + 1;
            DrawModel();
            shader->layerCount = count;
        }

        // Column 2: the whole shader.
        SetColumn(2, viewW, viewH);
        DrawModel();

        DrawThumbnails(shader, editor.editLayer, viewW, viewH);
    }
    DrawOverlays();
}

// Presents the frame, or averages it into the accumulation buffer for motion blur; true when a
// frame was presented.
static bool Present()
{
    QWindow *win = ViewWindow();
    QDraw *draw = win ? dynamic_cast<QDraw *>(win) : nullptr;
    if (blurCounter == -2) {
        QInfo *settings = EditorSettings();
        blurFrames = settings ? settings->GetInt("graphics.motionblur", 0) : 0;
        blurCounter = blurFrames < 2 ? -1 : 0;
        if (blurCounter == 0) {
            GLint accumBits = 0;
            glGetIntegerv(GL_ACCUM_RED_BITS, &accumBits);
            if (accumBits <= 0) {
                QWarn("Motion blur needs an accumulation buffer; the view has none");
                blurCounter = -1;
            }
        }
        // The frame just painted is shown (or is the first of a blur) like every later one.
    }
    if (blurCounter == -1) {
        if (draw)
            draw->Swap();
        return true;
    }
    if (blurCounter == 0) {
        glAccum(GL_LOAD, 1.0f / blurFrames);
        blurCounter = 1;
        return false;
    }
    if (blurCounter < blurFrames) {
        glAccum(GL_ACCUM, 1.0f / blurFrames);
        blurCounter++;
        return false;
    }
    glAccum(GL_RETURN, 1.0f);
    if (draw)
        draw->Swap();
    blurCounter = 0;
    return true;
}

void EditorIdle()
{
    EditorFollowRootSize();
    QWindow *win = ViewWindow();
    if (!win || !win->IsEnabled())
        return;
    if (!anglesFixed)
        ViewTurnAngles(NowMs(), modelAngles);
    UpdateLiveReload();
    PaintView();
    if (Present())
        LiveReloadFramePresented();
}

int PickLayer(QEvent *event)
{
    DShader *shader = editor.shader;
    if (!shader)
        return -1;
    int w, h;
    ViewSize(w, h);
    int layer = ThumbnailAt(shader, event->x, event->y, w, h);
    QDebug("e @%d, %d,  layer %d\n", event->x, event->y, layer);
    return layer;
}

// ctrl+left click in a model column: the surface's shader becomes the edited one, at layer 0.
static void PickShaderAt(int x, int y)
{
    int w, h;
    ViewSize(w, h);
    DShader *picked = PickSurface(x, y, w, h, modelAngles);
    if (!picked)
        return;
    editor.shader = picked;
    editor.editLayer = 0;
    picked->EnsureStats();
}

// The view's own mouse handling: ctrl+left picks a surface, the left button rotates, the middle
// button pans, the wheel zooms. True when the event was used up here.
static bool ViewMouse(QEvent *event, QWindow *view)
{
    if (event->type == EV_WHEEL) {
        if (view && event->target == view)
            ViewZoom(event->code);
        return true;
    }
    if (event->type == EV_BUTTONPRESS && view && event->target == view && event->code == 1 && qapp &&
        (qapp->GetModifiers() & QMOD_CONTROL)) {
        PickShaderAt(event->x, event->y);
        return true;
    }
    if (event->type == EV_MOTION) {
        if ((dragButtons & 7) == 1) {
            // The trackball square is the model column the drag is in.
            int w, h;
            ViewSize(w, h);
            int column = w > 0 ? lastX * 3 / w : 0;
            column = column < 0 ? 0 : column > 2 ? 2 : column;
            ViewRotate(nullptr, column * w / 3, 0, editorCamera.vw, lastX, lastY, event->x, event->y);
        } else if ((dragButtons & 7) == 2) {
            ViewPan(event->x - lastX, event->y - lastY);
        }
    }
    return false;
}

bool EditorEvent(QEvent *event)
{
    QWindow *view = qapp ? (QWindow *)qapp->GetView() : nullptr;
    DTransform &tf = editor.transform;
    if (ViewMouse(event, view))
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
            dragButtons |= 1 << (event->code - 1);
            lastX = event->x;
            lastY = event->y;
            int layer = PickLayer(event);
            if (layer >= 0)
                editor.editLayer = layer;
        }
        break;
    case EV_BUTTONRELEASE:
        if (event->code >= 1 && event->code <= 3)
            dragButtons &= ~(1 << (event->code - 1));
        break;
    case EV_MOTION: {
        int dx = event->x - lastX;
        int dy = event->y - lastY;
        if ((dragButtons & 1) && editor.trackball)
            editor.trackball->Drag(lastX, lastY, event->x, event->y);
        if ((dragButtons & 5) == 5) {
            tf.pos[0] += (float)((dx * 400) / 720);
            tf.pos[1] -= (float)((dy * 400) / 576);
        } else if (dragButtons & 1) {
            tf.angle[0] += dy * 0.5208333333333333f;
            tf.angle[1] += dx * 0.4166666666666667f;
        } else if (dragButtons & 4) {
            tf.angle[2] += dy * 0.5208333333333333f;
            tf.pos[2] += dx;
        }
        lastX = event->x;
        lastY = event->y;
        return true;
    }
    default:
        break;
    }
    if (event->type == EV_NOTIFY)
        PanelNotify(event->target);
    // Closing the root window asks about unsaved changes first.
    if (event->type == EV_CLOSE && qapp && event->target == (QWindow *)qapp->GetShell()) {
        if (ConfirmCloseDocument())
            qapp->Exit(0);
        return true;
    }
    if (event->type != EV_KEYPRESS)
        return false;

    DShader *shader = editor.shader;
    switch (event->code) {
    case 0x10051: // shift+Q
        if (ConfirmCloseDocument())
            qapp->Exit(0);
        break;
    case 0x40053: // ctrl+S
        SaveDocument();
        break;
    case 0x40052: // ctrl+R
        ReloadFromDisk();
        break;
    case 0x4005A: // ctrl+Z
        UndoEdit();
        break;
    case 0x40059: // ctrl+Y
    case 0x5005A: // ctrl+shift+Z
        RedoEdit();
        break;
    case 0x52: // R
        QDebug("tf: @%f,%f,%f angle %f,%f,%f scale %f,%f,%f\n", tf.pos[0], tf.pos[1], tf.pos[2], tf.angle[0],
               tf.angle[1], tf.angle[2], tf.scale[0], tf.scale[1], tf.scale[2]);
        break;
    case 0x4D: // M
        SetMode(GetMode() == 0 ? 1 : 0);
        break;
    case 0x57: // W
        if (editor.renderer)
            editor.renderer->ToggleFlags(DRF_PAINT_WIREFRAME);
        break;
    case 0x4E: // N
        if (editor.renderer)
            editor.renderer->ToggleFlags(DRF_PAINT_NORMALS);
        break;
    case 0x4C: // L
        ShowMessageList();
        break;
    case 0x7B: // F12
        EditorScreenshot();
        break;
    case 0x22: // Page Down
        if (shader && editor.editLayer < shader->layerCount - 1)
            editor.editLayer++;
        break;
    case 0x21: // Page Up
        if (editor.editLayer > 0)
            editor.editLayer--;
        break;
    case 0x20: // space
        ViewToggleTurning(NowMs());
        break;
    case 0x24: // Home
        ViewReset(NowMs());
        break;
    default:
        break;
    }
    return false;
}
