// State shared by the EGL backend files: the display, its one frame-buffer configuration, the
// records behind plat::NativeWindow and plat::GLContext, and the functions the backend's table
// holds. Only platform/egl/ includes it.
#ifndef VIREO_PLATFORM_EGL_INTERNAL_H
#define VIREO_PLATFORM_EGL_INTERNAL_H

#include "vireo/platform/backend.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace plat {
namespace egl {

// A window is an off-screen pixel buffer of its size; position, parent and mapping are only
// recorded, since nothing shows them.
struct WindowRec : NativeWindow
{
    EGLSurface surface = EGL_NO_SURFACE;
    bool mapped = false;
};

struct ContextRec : GLContext
{
    EGLContext ctx = EGL_NO_CONTEXT;
};

// Every window and context this backend is handed was made by it.
inline WindowRec *Rec(NativeWindow *w) { return static_cast<WindowRec *>(w); }
inline const WindowRec *Rec(const NativeWindow *w) { return static_cast<const WindowRec *>(w); }
inline ContextRec *Rec(GLContext *c) { return static_cast<ContextRec *>(c); }
inline const ContextRec *Rec(const GLContext *c) { return static_cast<const ContextRec *>(c); }

struct DisplayState
{
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    int configId = 0;
    const char *platformName = ""; // the EGL platform the display was opened on
};

extern DisplayState g;

// The text of an EGL error code.
const char *ErrorText(EGLint code);

// The backend's side of platform.h, in its table.
#include "vireo/platform/backend_functions.h"

} // namespace egl
} // namespace plat

#endif
