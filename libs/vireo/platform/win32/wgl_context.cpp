// WGL: contexts sharing display lists and textures, binding, buffer swaps and entry points.
#include "vireo/platform/win32/win32_internal.h"

#include "vireo/log.h"

#include <GL/gl.h>

namespace plat {
namespace win32 {

GLContext *CreateGLContext(NativeWindow *nw, GLContext *shareWith)
{
    WindowRec *w = Rec(nw);
    ContextRec *share = Rec(shareWith);
    if (!w || !w->dc || !w->pixelFormat)
        return nullptr;
    HGLRC rc = wglCreateContext(w->dc);
    if (!rc) {
        char text[256];
        ErrorText(GetLastError(), text, sizeof text);
        QError("QGLContext: can't create an OpenGL context (%s)", text);
        return nullptr;
    }
    // The new context must not hold objects yet when it joins the share group.
    if (share && share->rc && !wglShareLists(share->rc, rc)) {
        char text[256];
        ErrorText(GetLastError(), text, sizeof text);
        QError("QGLContext: can't share lists with the parent context (%s)", text);
    }
    ContextRec *c = new ContextRec;
    c->rc = rc;
    c->window = w;
    w->context = c;
    return c;
}

void DestroyGLContext(GLContext *context)
{
    ContextRec *c = Rec(context);
    if (!c)
        return;
    if (c->rc) {
        if (wglGetCurrentContext() == c->rc)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(c->rc);
    }
    if (c->window && c->window->context == c)
        c->window->context = nullptr;
    delete c;
}

bool MakeCurrent(NativeWindow *nw, GLContext *context)
{
    WindowRec *w = Rec(nw);
    ContextRec *c = Rec(context);
    if (!w || !c)
        return wglMakeCurrent(nullptr, nullptr) == TRUE;
    if (!w->dc || !c->rc)
        return false;
    // What the context being left drew into a front buffer is flushed first. The system flushes
    // it at the switch as well, but the emulation on X11 copies a top-level's drawing to the
    // screen only at an explicit flush: the root window painted under a dialog that opens at
    // start (the recovery question) stayed black there.
    HGLRC current = wglGetCurrentContext();
    if (current && (current != c->rc || wglGetCurrentDC() != w->dc))
        glFlush();
    if (!wglMakeCurrent(w->dc, c->rc))
        return false;
    // A child bound for drawing is shown again once the drawing is done.
    if (w->parent)
        w->drawn = true;
    return true;
}

bool HasCurrentContext()
{
    return wglGetCurrentContext() != nullptr;
}

bool IsContextCurrent(const GLContext *c)
{
    return c && Rec(c)->rc && wglGetCurrentContext() == Rec(c)->rc;
}

void SwapBuffers(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->dc)
        return;
    w->swaps = true;
    // The finished frame is read before the swap leaves the back buffer undefined.
    if (w->parent && PresentChildrenThroughTop())
        PresentChildFrame(w);
    ::SwapBuffers(w->dc);
}

void *GetProcAddress(const char *name)
{
    if (!name || !*name)
        return nullptr;
    // Extension and post-1.1 entry points come from the driver; the 1.1 ones only from
    // opengl32.dll itself (where wglGetProcAddress gives null, or 1, 2, 3, -1 on some drivers).
    PROC p = wglGetProcAddress(name);
    intptr_t v = (intptr_t)p;
    if (v == 0 || v == 1 || v == 2 || v == 3 || v == -1) {
        HMODULE gl = GetModuleHandleA("opengl32.dll");
        p = gl ? ::GetProcAddress(gl, name) : nullptr;
    }
    return (void *)p;
}

} // namespace win32
} // namespace plat
