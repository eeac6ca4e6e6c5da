// State shared by the EGL backend files: the display, its one frame-buffer configuration and the
// records behind plat::NativeWindow and plat::GLContext. Only platform/egl/ includes it.
#ifndef VIREO_PLATFORM_EGL_INTERNAL_H
#define VIREO_PLATFORM_EGL_INTERNAL_H

#include "vireo/platform/platform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace plat {

// A window is an off-screen pixel buffer of its size; position, parent and mapping are only
// recorded, since nothing shows them.
struct NativeWindow
{
    EGLSurface surface = EGL_NO_SURFACE;
    NativeWindow *parent = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    NativeWindow *nextLive = nullptr; // list of every live native window
};

struct GLContext
{
    EGLContext ctx = EGL_NO_CONTEXT;
};

namespace egl {

struct DisplayState
{
    EGLDisplay dpy = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    int configId = 0;
    const char *platformName = ""; // the EGL platform the display was opened on
    NativeWindow *live = nullptr;
};

extern DisplayState g;

// The text of an EGL error code.
const char *ErrorText(EGLint code);

} // namespace egl
} // namespace plat

#endif
