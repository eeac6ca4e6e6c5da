// Windows of the EGL backend: an off-screen pixel buffer of the window's size each. A resize
// makes a new buffer; reading a window back reads its buffer and those of its mapped children,
// placed where they lie, as a screen would show them.
#include "vireo/platform/egl/egl_internal.h"

#include "vireo/gl.h"
#include "vireo/log.h"

#include <cstring>
#include <vector>

namespace plat {
namespace egl {

static EGLSurface MakeSurface(int width, int height)
{
    const EGLint attrs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(g.dpy, g.config, attrs);
}

// Reads one window's own buffer (rows bottom-up) through the current context, which is bound to
// the buffer for the read and then put back where it was.
static bool ReadSurface(WindowRec *w, std::vector<uint8_t> &px)
{
    EGLContext ctx = eglGetCurrentContext();
    if (ctx == EGL_NO_CONTEXT)
        return false;
    EGLSurface draw = eglGetCurrentSurface(EGL_DRAW), read = eglGetCurrentSurface(EGL_READ);
    if (!eglMakeCurrent(g.dpy, w->surface, w->surface, ctx))
        return false;
    px.assign((size_t)w->width * (size_t)w->height * 4, 0);
    GLint pack[4];
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack[0]);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &pack[1]);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &pack[2]);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &pack[3]);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, w->width, w->height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glPixelStorei(GL_PACK_ALIGNMENT, pack[0]);
    glPixelStorei(GL_PACK_ROW_LENGTH, pack[1]);
    glPixelStorei(GL_PACK_SKIP_ROWS, pack[2]);
    glPixelStorei(GL_PACK_SKIP_PIXELS, pack[3]);
    eglMakeCurrent(g.dpy, draw, read, ctx);
    return true;
}

// Copies w and its mapped descendants into rgba (width x height, rows bottom-up) with w's
// top-left corner at (ox, oy) from the top left.
static void Compose(WindowRec *w, int ox, int oy, uint8_t *rgba, int width, int height)
{
    std::vector<uint8_t> px;
    if (!ReadSurface(w, px))
        return;
    for (int y = 0; y < w->height; y++) {
        int ty = oy + y; // from the top
        if (ty < 0 || ty >= height)
            continue;
        const uint8_t *src = &px[(size_t)(w->height - 1 - y) * (size_t)w->width * 4];
        uint8_t *dst = rgba + (size_t)(height - 1 - ty) * (size_t)width * 4;
        for (int x = 0; x < w->width; x++) {
            int tx = ox + x;
            if (tx < 0 || tx >= width)
                continue;
            memcpy(dst + (size_t)tx * 4, src + (size_t)x * 4, 3);
            dst[(size_t)tx * 4 + 3] = 255;
        }
    }
    for (NativeWindow *nc = FirstLiveWindow(); nc; nc = nc->nextLive) {
        WindowRec *c = Rec(nc);
        if (c->parent == w && c->mapped && c->surface != EGL_NO_SURFACE)
            Compose(c, ox + c->x, oy + c->y, rgba, width, height);
    }
}

NativeWindow *CreateNativeWindow(const NativeWindowDesc &d)
{
    if (g.dpy == EGL_NO_DISPLAY) {
        QError("QXWindow: no display connection");
        return nullptr;
    }
    WindowRec *w = new WindowRec;
    w->parent = d.parent;
    // A full-screen window takes the size of the mode it asks for, at (0, 0).
    const bool full = !d.parent && d.fullScreen;
    w->x = full ? 0 : d.x;
    w->y = full ? 0 : d.y;
    w->width = full ? d.fsWidth : d.width;
    w->height = full ? d.fsHeight : d.height;
    if (w->width <= 0)
        w->width = 1;
    if (w->height <= 0)
        w->height = 1;
    w->surface = MakeSurface(w->width, w->height);
    if (w->surface == EGL_NO_SURFACE) {
        QError("QXWindow: can't create the native window (%s)", ErrorText(eglGetError()));
        delete w;
        return nullptr;
    }
    EGLint r = 0, gr = 0, b = 0, depth = 0, stencil = 0;
    eglGetConfigAttrib(g.dpy, g.config, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(g.dpy, g.config, EGL_GREEN_SIZE, &gr);
    eglGetConfigAttrib(g.dpy, g.config, EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(g.dpy, g.config, EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(g.dpy, g.config, EGL_STENCIL_SIZE, &stencil);
    QLog(LOG_INFO, "Pixfmt %d: %d color bits, %d depthbuffer bits, %d stencil bits.", g.configId, r + gr + b,
         depth, stencil);
    w->mapped = true;
    AddLiveWindow(w);
    return w;
}

void DestroyNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (!w)
        return;
    // Pixel buffers of children are separate: they live on until their owners destroy them.
    RemoveLiveWindow(w, nullptr);
    if (g.dpy != EGL_NO_DISPLAY && w->surface != EGL_NO_SURFACE) {
        if (eglGetCurrentSurface(EGL_DRAW) == w->surface)
            eglMakeCurrent(g.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(g.dpy, w->surface);
    }
    delete w;
}

uintptr_t NativeHandle(const NativeWindow *w)
{
    return (uintptr_t)w;
}

void MoveNativeWindow(NativeWindow *w, int x, int y)
{
    if (!w)
        return;
    w->x = x;
    w->y = y;
}

void SetNativeMinimumSize(NativeWindow *, int, int)
{
    // Nobody resizes an off-screen window but the program itself.
}

void SetNativeTitle(NativeWindow *, const char *)
{
    // An off-screen window has no frame to show a title in.
}

void ResizeNativeWindow(NativeWindow *nw, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (g.dpy == EGL_NO_DISPLAY || !w || width <= 0 || height <= 0)
        return;
    if (width == w->width && height == w->height && w->surface != EGL_NO_SURFACE)
        return;
    EGLSurface fresh = MakeSurface(width, height);
    if (fresh == EGL_NO_SURFACE) {
        QError("QXWindow: can't resize the native window to %dx%d (%s)", width, height,
               ErrorText(eglGetError()));
        return;
    }
    // A context drawing into the old buffer goes on drawing into the new one.
    EGLContext ctx = eglGetCurrentContext();
    bool wasCurrent = ctx != EGL_NO_CONTEXT && eglGetCurrentSurface(EGL_DRAW) == w->surface;
    if (wasCurrent)
        eglMakeCurrent(g.dpy, fresh, fresh, ctx);
    if (w->surface != EGL_NO_SURFACE)
        eglDestroySurface(g.dpy, w->surface);
    w->surface = fresh;
    w->width = width;
    w->height = height;
}

void MapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (w)
        w->mapped = true;
}

void UnmapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (w)
        w->mapped = false;
}

void FocusNativeWindow(NativeWindow *)
{
}

bool GrabNativeWindow(NativeWindow *nw, uint8_t *rgba, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (g.dpy == EGL_NO_DISPLAY || !w || w->surface == EGL_NO_SURFACE || !rgba || width <= 0 ||
        height <= 0)
        return false;
    memset(rgba, 0, (size_t)width * (size_t)height * 4);
    if (!w->mapped)
        return false;
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        QError("QDraw::Screenshot() can't read the window (no GL context)");
        return false;
    }
    Compose(w, 0, 0, rgba, width, height);
    return true;
}

} // namespace egl
} // namespace plat
