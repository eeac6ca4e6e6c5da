// EGL contexts: desktop OpenGL in its compatibility profile, bound to a window's pixel buffer.
#include "vireo/platform/egl/egl_internal.h"

#include "vireo/log.h"

namespace plat {
namespace egl {

// Makes, binds and destroys OpenGL contexts on the single display and configuration held in g, so
// nothing can be created or bound until that display is open. A context record wraps one EGL
// handle, and binding pairs it with the pixel buffer in a window's record. Failures come back as
// null or false, and creation also logs the EGL error.
GLContext *CreateGLContext(NativeWindow *w, GLContext *share)
{
    if (g.dpy == EGL_NO_DISPLAY || !w)
        return nullptr;
    EGLContext ctx = eglCreateContext(g.dpy, g.config, share ? Rec(share)->ctx : EGL_NO_CONTEXT, nullptr);
    // If sharing is refused, a second try makes an unshared context, so the caller still gets one
    // but without the parent's lists.
    if (ctx == EGL_NO_CONTEXT && share) {
        QError("QGLContext: can't share lists with the parent context (%s)", ErrorText(eglGetError()));
        ctx = eglCreateContext(g.dpy, g.config, EGL_NO_CONTEXT, nullptr);
    }
    if (ctx == EGL_NO_CONTEXT) {
        QError("QGLContext: can't create an OpenGL context (%s)", ErrorText(eglGetError()));
        return nullptr;
    }
    ContextRec *c = new ContextRec;
    c->ctx = ctx;
    return c;
}

void DestroyGLContext(GLContext *context)
{
    ContextRec *c = Rec(context);
    if (!c)
        return;
    // After the display has closed only the record is left to free.
    if (g.dpy != EGL_NO_DISPLAY && c->ctx != EGL_NO_CONTEXT) {
        if (eglGetCurrentContext() == c->ctx)
            eglMakeCurrent(g.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(g.dpy, c->ctx);
    }
    delete c;
}

bool MakeCurrent(NativeWindow *w, GLContext *c)
{
    if (g.dpy == EGL_NO_DISPLAY)
        return false;
    // A null window or context means release: whatever is current gets unbound.
    if (!w || !c)
        return eglMakeCurrent(g.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    EGLSurface surface = Rec(w)->surface;
    // CloseDisplay clears the surfaces of windows that outlive it, so such a window can't be
    // bound.
    if (surface == EGL_NO_SURFACE || Rec(c)->ctx == EGL_NO_CONTEXT)
        return false;
    return eglMakeCurrent(g.dpy, surface, surface, Rec(c)->ctx) == EGL_TRUE;
}

bool HasCurrentContext()
{
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

bool IsContextCurrent(const GLContext *c)
{
    return c && Rec(c)->ctx != EGL_NO_CONTEXT && eglGetCurrentContext() == Rec(c)->ctx;
}

// A pixel buffer has one colour buffer: what was drawn is already what a read-back sees.
void SwapBuffers(NativeWindow *)
{
}

void *GetProcAddress(const char *name)
{
    if (!name)
        return nullptr;
    return (void *)eglGetProcAddress(name);
}

} // namespace egl
} // namespace plat
