/*
 * Opens native windows with an OpenGL context each, and builds on them windows that paint through
 * a callback and can be saved as pictures. Create makes the native window first and its context
 * second, then sets up a 2D view of one unit per pixel, which a later change of size sets up
 * again. One process-wide pointer records the current context. The plain GL wrappers compare
 * themselves with it and bind their own context only when it names another, so a binding made
 * without updating it would send their calls to the wrong window.
 */
#include "vireo/xwindow.h"

#include "vireo/app.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include "vireo/gl.h"

#include <cerrno>
#include <cstring>

// ---- QXWindow ----

QXWindow::QXWindow(QXWindow *par, int x, int y, int width, int height)
    : dc(nullptr), native(nullptr), parent(par), glContext(nullptr), flags(0), rect(x, y, width, height)
{
}

QXWindow::~QXWindow()
{
    // The context goes before the native window it was created on, since its destructor still
    // unbinds and frees through the platform.
    delete glContext;
    glContext = nullptr;
    QDebug("QXWindow dtor; IsFS=%d\n", IsFullScreen() ? 1 : 0);
    // Destroying the native window also restores the screen mode a full-screen window replaced.
    plat::DestroyNativeWindow(native);
    native = nullptr;
    dc = nullptr;
}

uintptr_t QXWindow::GetHandle() const
{
    return plat::NativeHandle(native);
}

void QXWindow::PrefWM(bool on)
{
    if (on)
        flags |= XWF_PREFWM;
    else
        flags &= ~(uint32_t)XWF_PREFWM;
}

void QXWindow::PrefFullScreen(bool on)
{
    if (on)
        flags |= XWF_FULLSCREEN;
    else
        flags &= ~(uint32_t)XWF_FULLSCREEN;
}

void QXWindow::PrefAccum(bool on)
{
    if (on)
        flags |= XWF_ACCUM;
    else
        flags &= ~(uint32_t)XWF_ACCUM;
}

// The result is true on every path, so success shows in GetNative() and in the context being
// current, not in the return value. Preferences must be set before this call, because EnableOpenGL
// reads the flags once.
bool QXWindow::Create()
{
    if (native) {
        QError("QXWindow::Create() called twice");
        return true;
    }
    if (parent && !parent->native)
        QError("QXWindow::Create() parent has no native window; opening a top-level window");

    EnableOpenGL();
    if (!native)
        return true;

    // Sharing with the parent's context lets textures loaded in one window be used in the other. A
    // top-level window, or a parent without a context, passes null and shares nothing.
    glContext = new QGLContext(this, parent ? parent->glContext : nullptr);
    glContext->Select();
    if (!glContext->IsCurrent())
        return true;

    // Software rasterisers work, but slowly: say so once the context can tell, once a run (every
    // dialog makes a window of its own).
    static bool saidSoftware = false;
    const char *renderer = (const char *)glGetString(GL_RENDERER);
    if (!saidSoftware && renderer &&
        (strstr(renderer, "llvmpipe") || strstr(renderer, "softpipe") || strstr(renderer, "swrast"))) {
        saidSoftware = true;
        QWarn("Pixel format (%d) uses software rendering; may be slow!", plat::NativeConfigId(native));
    }

    // Initial 3D view.
    int h = rect.height ? rect.height : 1;
    glViewport(0, 0, rect.width, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, (double)rect.width / (double)h, (double)0.1f, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glContext->Select(this, 0);
    glContext->Setup2D();
    // The window shows black until its first frame: through the window system where it can,
    // else by clearing the front buffer.
    if (!plat::NativeWindowStartsBlack(native)) {
        glContext->DrawBuffer(GL_FRONT);
        glContext->Clear(GL_COLOR_BUFFER_BIT);
        glContext->DrawBuffer(GL_BACK);
    }
    return true;
}

void QXWindow::EnableOpenGL()
{
    plat::NativeWindowDesc d;
    d.parent = parent ? parent->native : nullptr;
    // A full-screen top-level window opens at the screen's origin whatever its rect says: one
    // built at (100, 50) opens at (0, 0), while a child with the same flag stays at (100, 50). The
    // rect itself is not changed.
    d.x = (flags & XWF_FULLSCREEN) && !parent ? 0 : rect.x;
    d.y = (flags & XWF_FULLSCREEN) && !parent ? 0 : rect.y;
    d.width = rect.width;
    d.height = rect.height;
    d.decorated = (flags & XWF_PREFWM) != 0;
    d.fullScreen = !parent && (flags & XWF_FULLSCREEN) != 0;
    d.accum = (flags & XWF_ACCUM) != 0;
    if (qapp)
        qapp->GetFullScreenMode(d.fsWidth, d.fsHeight, d.fsBits);
    native = plat::CreateNativeWindow(d);
    if (!native) {
        QError("(QXWindow) EnableOpenGL() can't get HDC for window");
        return;
    }
    // The same pointer as native under a second name, so it is cleared with it and never freed by
    // itself.
    dc = native;
}

void QXWindow::Destroy()
{
    QError("QXWindow:Destroy NYI");
}

void QXWindow::Swap()
{
    if (glContext)
        glContext->Swap();
}

void QXWindow::Move(int x, int y)
{
    plat::MoveNativeWindow(native, x, y);
    rect.x = x;
    rect.y = y;
}

// A width or height of zero or less is ignored and the old size stays. The rect must be updated
// before SetupView, which reads the new size back through the context's drawable.
void QXWindow::Size(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    plat::ResizeNativeWindow(native, width, height);
    rect.width = width;
    rect.height = height;
    SetupView();
}

void QXWindow::SetupView()
{
    if (!glContext || !native)
        return;
    // The viewport and the 2D projection follow the window's size; the context that was current
    // stays current.
    QGLContext *previous = QGLContext::GetCurrent();
    // Say context A is current and the window of B is resized. The forced select binds B but
    // leaves A on record, so Setup2D selects B once more and records it. That is why A has to be
    // selected again at the end. With no context current before, B stays current.
    glContext->Select(this, GLSEL_FORCE | GLSEL_NOPROBE);
    glContext->Setup2D();
    // The GL drawable takes the new size at its next drawing operation and drops what that
    // drew: spend it on the depth buffer (nothing keeps depth between frames), so that the
    // first real drawing afterwards shows.
    glClear(GL_DEPTH_BUFFER_BIT);
    glFinish();
    if (previous && previous != glContext)
        previous->Select();
}

// A report of the size already held stops here: after Size(800, 600), a report of 800x600 finds
// the rect equal and doesn't set the view up a second time.
void QXWindow::Resized(int width, int height)
{
    if (width <= 0 || height <= 0 || (width == rect.width && height == rect.height))
        return;
    rect.width = width;
    rect.height = height;
    SetupView();
}

void QXWindow::SetMinimumSize(int width, int height)
{
    plat::SetNativeMinimumSize(native, width, height);
}

void QXWindow::SetNativeTitle(const char *title)
{
    plat::SetNativeTitle(native, title);
}

void QXWindow::FocusKeys(int)
{
    plat::FocusNativeWindow(native);
}

void QXWindow::Map()
{
    plat::MapNativeWindow(native);
}

void QXWindow::Unmap()
{
    plat::UnmapNativeWindow(native);
}

// ---- QGLContext ----

static QGLContext *currentContext = nullptr;

QGLContext::QGLContext(QXWindow *d, QGLContext *shareWith) : drawable(d), state(0), extFlags(0), handle(nullptr)
{
    if (d && d->GetNative())
        handle = plat::CreateGLContext(d->GetNative(), shareWith ? shareWith->handle : nullptr);
}

// If a forced select bound this context while another is on record, the record is cleared too,
// because nothing is bound after the release.
QGLContext::~QGLContext()
{
    // Unbind only when this context is the bound one: releasing another window's context would
    // leave it recorded as current while nothing is bound.
    if (plat::IsContextCurrent(handle)) {
        plat::MakeCurrent(nullptr, nullptr);
        currentContext = nullptr;
    }
    if (currentContext == this)
        currentContext = nullptr;
    plat::DestroyGLContext(handle);
    handle = nullptr;
}

QGLContext *QGLContext::GetCurrent()
{
    return currentContext;
}

// When this context is already current, an unforced call returns before it looks at d, so moving
// it to another window takes GLSEL_FORCE. A failed select leaves the record as it was, which is
// how Create can tell with IsCurrent().
void QGLContext::Select(QXWindow *d, int selFlags)
{
    bool force = (selFlags & GLSEL_FORCE) != 0;
    if (!force && currentContext == this)
        return;
    if (d)
        drawable = d;
    if (!drawable) {
        QError("QGLContext:Select(); drawable doesn't seem to be a QXWindow");
        return;
    }
    if (!handle || !drawable->GetNative()) {
        QError("QGLContext:Select(); no native window or context to select");
        return;
    }
    if (!plat::MakeCurrent(drawable->GetNative(), handle)) {
        QError("QGLContext:Select(); can't make the context current");
        return;
    }
    if (!(selFlags & GLSEL_NOPROBE))
        DetectExtensions();
    if (!force)
        currentContext = this;
}

void QGLContext::Swap()
{
    if (currentContext != this)
        Select();
    if (drawable)
        plat::SwapBuffers(drawable->GetNative());
}

// The pixel mapping sits in the modelview matrix and the projection stays identity, so loading
// identity into modelview later loses it. In a 640x480 window (0, 0) is the bottom left corner,
// (320, 240) the centre and y grows upwards.
void QGLContext::Setup2D()
{
    Select();
    int w = drawable ? drawable->GetWidth() : 1;
    int h = drawable ? drawable->GetHeight() : 1;
    SetViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
}

// Makes the plane z = 0 show one unit per pixel with the origin in the centre. For 640x480 and
// distance 500 the near plane at 1 reaches 0.64 to each side, which at depth 500 is 320, half the
// width. The distance has to lie between 1 and 100000, or that plane falls outside the clip range.
void QGLContext::Perspective(int distance)
{
    Select();
    float w = drawable ? (float)drawable->GetWidth() : 1.0f;
    float h = drawable ? (float)drawable->GetHeight() : 1.0f;
    float d = (float)distance;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-w / d / 2, w / d / 2, -h / d / 2, h / d / 2, 1.0, 100000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -d);
}

void QGLContext::SetViewport(int x, int y, int w, int h)
{
    if (currentContext != this)
        Select();
    glViewport(x, y, w, h);
}

void QGLContext::DrawBuffer(unsigned int mode)
{
    if (currentContext != this)
        Select();
    glDrawBuffer(mode);
}

void QGLContext::ReadBuffer(unsigned int mode)
{
    if (currentContext != this)
        Select();
    glReadBuffer(mode);
}

void QGLContext::Clear(unsigned int mask)
{
    if (currentContext != this)
        Select();
    glClear(mask);
}

void QGLContext::MatrixMode(unsigned int mode)
{
    if (currentContext != this)
        Select();
    glMatrixMode(mode);
}

void QGLContext::LoadIdentity()
{
    if (currentContext != this)
        Select();
    glLoadIdentity();
}

// Multiplies onto the matrix chosen by MatrixMode, so LoadIdentity has to come first for a fresh
// projection.
void QGLContext::Ortho(double l, double r, double b, double t, double n, double f)
{
    if (currentContext != this)
        Select();
    glOrtho(l, r, b, t, n, f);
}

void QGLContext::Disable(unsigned int cap)
{
    if (currentContext != this)
        Select();
    glDisable(cap);
}

void QGLContext::BlendFunc(unsigned int src, unsigned int dst)
{
    if (currentContext != this)
        Select();
    glBlendFunc(src, dst);
}

// Doesn't select the context itself, so it must be current already. Without the extension the
// light model parameter is unknown to GL and would only raise an error.
void QGLContext::SetSeparateSpecular(bool on)
{
    if (!HasExtension(GLEXT_SEPARATE_SPECULAR))
        return;
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, on ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

// ---- QDraw ----

QDraw::QDraw(QWindow *par, int x, int y, int width, int height, QDrawPaintProc proc, void *user)
    : QWindow(par, x, y, width, height), paintProc(proc), paintUser(user)
{
    MakeRealX();
    SetEventMask(7);
}

QDraw::~QDraw() {}

void QDraw::Paint(QRect *)
{
    if (paintProc)
        paintProc(this, paintUser);
}

void QDraw::Swap()
{
    if (QXWindow *x = FindRealX())
        x->Swap();
}

void QDraw::SetPaintCallback(QDrawPaintProc proc, void *user)
{
    paintProc = proc;
    paintUser = user;
}

bool QDraw::Screenshot(const char *path)
{
    QXWindow *x = FindRealX();
    int w = GetWidth(), h = GetHeight();
    if (!path || !x || !x->GetNative() || w <= 0 || h <= 0) {
        QError("QDraw::Screenshot() no native window to read");
        return false;
    }
    // Whatever was drawn into the front buffer must reach the window before it is read.
    if (canvas && canvas->GetGLContext()) {
        canvas->Select();
        glFinish();
    }
    QBitMap bm(32, w, h);
    if (!bm.GetBuffer())
        return false;
    if (!plat::GrabNativeWindow(x->GetNative(), bm.GetBuffer(), w, h))
        return false;
    // errno tells the caller why a write failed (0: no reason known).
    errno = 0;
    return bm.Write(path, QBM_WRITE_TGA32);
}

// ---- QShell ----

void QShell::DrawOutline()
{
    if (canvas)
        canvas->Outline(0, 0, rect.width, rect.height);
}

// QShell::Paint never calls the stored callback. If it called QDraw::Paint, that would run this
// function, which calls Paint again without end.
static void ShellPaint(QDraw *, void *user)
{
    static_cast<QShell *>(user)->Paint(nullptr);
}

QShell::QShell(QWindow *par, int x, int y, int width, int height)
    : QDraw(par, x, y, width, height, ShellPaint, nullptr)
{
    paintUser = this;
}

void QShell::Paint(QRect *)
{
    ClearBackground();
    DrawOutline();
}

// Only the exposed area gets its background back, but the outline is drawn whole and last, since
// the background may have covered part of it. Without a window manager just the outline is drawn.
bool QShell::Expose(int x, int y, int width, int height)
{
    if (WindowManager *wm = QGetWindowManager()) {
        QRect r(x, y, width, height);
        wm->PaintBackground(this, &r);
    }
    DrawOutline();
    return true;
}
