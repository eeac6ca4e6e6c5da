// GLX: frame-buffer configurations, contexts, binding, buffer swaps and entry points.
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"

#include <cstring>

namespace plat {
namespace x11 {

// Picks the configuration for a new window: RGBA, double-buffered, 8/8/8 colour, 24 depth and
// 8 stencil bits, drawable to a window, with an accumulation buffer when asked (and none when
// no configuration has one). Among the matches the first whose visual has the screen's depth
// wins, so child windows and their parents can be read back together.
GLXFBConfig ChooseConfig(bool accum, int *configId)
{
    // Nine fixed pairs take 18 slots, the three accumulation pairs bring that to 24, and the
    // closing None makes 25, so 40 is enough; count again when adding attributes.
    int attrs[40];
    int n = 0;
    auto put = [&](int a, int v) {
        attrs[n++] = a;
        attrs[n++] = v;
    };
    put(GLX_X_RENDERABLE, True);
    put(GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    put(GLX_RENDER_TYPE, GLX_RGBA_BIT);
    put(GLX_DOUBLEBUFFER, True);
    put(GLX_RED_SIZE, 8);
    put(GLX_GREEN_SIZE, 8);
    put(GLX_BLUE_SIZE, 8);
    put(GLX_DEPTH_SIZE, 24);
    put(GLX_STENCIL_SIZE, 8);
    int base = n;
    // With accum set, pass 0 asks for the accumulation sizes and pass 1 drops them; without it
    // only pass 1 runs.
    for (int pass = accum ? 0 : 1; pass < 2; pass++) {
        // Rewinding to the fixed pairs discards the accumulation entries of a failed pass 0.
        n = base;
        if (pass == 0) {
            put(GLX_ACCUM_RED_SIZE, 8);
            put(GLX_ACCUM_GREEN_SIZE, 8);
            put(GLX_ACCUM_BLUE_SIZE, 8);
        }
        attrs[n] = None;
        int count = 0;
        GLXFBConfig *list = glXChooseFBConfig(g.dpy, g.screen, attrs, &count);
        if (!list || count <= 0) {
            if (list)
                XFree(list);
            continue;
        }
        GLXFBConfig chosen = nullptr;
        int depth = DefaultDepth(g.dpy, g.screen);
        for (int i = 0; i < count && !chosen; i++) {
            // A configuration without an X visual yields null here and is passed over.
            XVisualInfo *vi = glXGetVisualFromFBConfig(g.dpy, list[i]);
            if (vi) {
                if (vi->depth == depth)
                    chosen = list[i];
                XFree(vi);
            }
        }
        // No visual has the screen's depth: take the first entry, which GLX sorts as the best
        // match.
        if (!chosen)
            chosen = list[0];
        // This frees only the array; the chosen handle stays valid.
        XFree(list);
        int id = 0;
        glXGetFBConfigAttrib(g.dpy, chosen, GLX_FBCONFIG_ID, &id);
        *configId = id;
        return chosen;
    }
    // No pass matched, and *configId keeps the caller's value.
    return nullptr;
}

// The caller owns the returned record and releases it with DestroyGLContext. Sharing is optional:
// if it fails, the error is reported and an unshared context is tried.
GLContext *CreateGLContext(NativeWindow *nw, GLContext *shareWith)
{
    WindowRec *w = Rec(nw);
    ContextRec *share = Rec(shareWith);
    if (!g.dpy || !w || !w->config)
        return nullptr;
    // GLX can report failure as an X error instead of a null result, so both are checked.
    BeginTrap();
    GLXContext ctx = glXCreateNewContext(g.dpy, w->config, GLX_RGBA_TYPE, share ? share->ctx : nullptr, True);
    int err = EndTrap();
    if ((!ctx || err) && share) {
        char text[256];
        ErrorText(err, text, sizeof text);
        QError("QGLContext: can't share lists with the parent context (%s)", err ? text : "no context");
        // A handle can come back together with an error; it is destroyed before ctx is
        // overwritten.
        if (ctx)
            glXDestroyContext(g.dpy, ctx);
        BeginTrap();
        ctx = glXCreateNewContext(g.dpy, w->config, GLX_RGBA_TYPE, nullptr, True);
        err = EndTrap();
    }
    if (!ctx || err) {
        char text[256];
        ErrorText(err, text, sizeof text);
        QError("QGLContext: can't create an OpenGL context (%s)", err ? text : "no context");
        if (ctx)
            glXDestroyContext(g.dpy, ctx);
        return nullptr;
    }
    ContextRec *c = new ContextRec;
    c->ctx = ctx;
    c->config = w->config;
    return c;
}

void DestroyGLContext(GLContext *context)
{
    ContextRec *c = Rec(context);
    if (!c)
        return;
    if (g.dpy && c->ctx) {
        // GLX puts off destroying a context that is still current, so it is unbound first.
        if (glXGetCurrentContext() == c->ctx)
            glXMakeCurrent(g.dpy, None, nullptr);
        glXDestroyContext(g.dpy, c->ctx);
    }
    // The record goes even when the display is already closed.
    delete c;
}

bool MakeCurrent(NativeWindow *w, GLContext *c)
{
    if (!g.dpy)
        return false;
    // A null window or context means unbind.
    if (!w || !c)
        return glXMakeCurrent(g.dpy, None, nullptr) == True;
    // Here the previous binding stays in place, unlike the unbind above.
    if (!Rec(w)->win || !Rec(c)->ctx)
        return false;
    return glXMakeCurrent(g.dpy, Rec(w)->win, Rec(c)->ctx) == True;
}

bool HasCurrentContext()
{
    return glXGetCurrentContext() != nullptr;
}

bool IsContextCurrent(const GLContext *c)
{
    // Without the ctx test, a record with no context would equal the null returned when nothing is
    // current.
    return c && Rec(c)->ctx && glXGetCurrentContext() == Rec(c)->ctx;
}

void SwapBuffers(NativeWindow *w)
{
    if (g.dpy && w && Rec(w)->win)
        glXSwapBuffers(g.dpy, Rec(w)->win);
}

void *GetProcAddress(const char *name)
{
    if (!name)
        return nullptr;
    // GLX may return a non-null pointer for an unsupported function, so callers must check the
    // extension or version too.
    return (void *)glXGetProcAddressARB((const GLubyte *)name);
}

int NativeConfigId(const NativeWindow *w)
{
    return w ? Rec(w)->configId : 0;
}

bool NativeWindowStartsBlack(const NativeWindow *w)
{
    return w && Rec(w)->startsBlack;
}

} // namespace x11
} // namespace plat
