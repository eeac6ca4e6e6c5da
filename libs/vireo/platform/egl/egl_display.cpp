// The display of the EGL backend: Mesa's surfaceless platform, or the first device where only
// the device platform is offered. No display server is needed; DISPLAY is not looked at.
#include "vireo/platform/egl/egl_internal.h"

#include "vireo/log.h"

#include <cstdio>
#include <cstring>

namespace plat {
namespace egl {

DisplayState g;

const char *ErrorText(EGLint code)
{
    switch (code) {
    case EGL_SUCCESS: return "success";
    case EGL_NOT_INITIALIZED: return "not initialised";
    case EGL_BAD_ACCESS: return "bad access";
    case EGL_BAD_ALLOC: return "out of resources";
    case EGL_BAD_ATTRIBUTE: return "bad attribute";
    case EGL_BAD_CONFIG: return "bad configuration";
    case EGL_BAD_CONTEXT: return "bad context";
    case EGL_BAD_CURRENT_SURFACE: return "bad current surface";
    case EGL_BAD_DISPLAY: return "bad display";
    case EGL_BAD_MATCH: return "bad match";
    case EGL_BAD_NATIVE_PIXMAP: return "bad native pixmap";
    case EGL_BAD_NATIVE_WINDOW: return "bad native window";
    case EGL_BAD_PARAMETER: return "bad parameter";
    case EGL_BAD_SURFACE: return "bad surface";
    case EGL_CONTEXT_LOST: return "context lost";
    default: return "unknown EGL error";
    }
}

namespace {

bool HasToken(const char *list, const char *name)
{
    if (!list)
        return false;
    size_t len = strlen(name);
    for (const char *p = list; (p = strstr(p, name)) != nullptr; p += len)
        if ((p == list || p[-1] == ' ') && (p[len] == ' ' || p[len] == 0))
            return true;
    return false;
}

// The display of the surfaceless platform, else of the first device; EGL_NO_DISPLAY when the
// library offers neither.
EGLDisplay PlatformDisplay()
{
    const char *client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (!getDisplay)
        return EGL_NO_DISPLAY;
    if (HasToken(client, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (d != EGL_NO_DISPLAY) {
            g.platformName = "surfaceless";
            return d;
        }
    }
    if (HasToken(client, "EGL_EXT_platform_device")) {
        auto queryDevices = (PFNEGLQUERYDEVICESEXTPROC)eglGetProcAddress("eglQueryDevicesEXT");
        EGLDeviceEXT devices[8];
        EGLint n = 0;
        if (queryDevices && queryDevices(8, devices, &n) && n > 0) {
            EGLDisplay d = getDisplay(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
            if (d != EGL_NO_DISPLAY) {
                g.platformName = "device";
                return d;
            }
        }
    }
    return EGL_NO_DISPLAY;
}

// RGBA 8/8/8/8 with 24 depth and 8 stencil bits, drawable as a pixel buffer by desktop GL.
bool ChooseConfig()
{
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLint n = 0;
    if (!eglChooseConfig(g.dpy, attrs, &g.config, 1, &n) || n < 1)
        return false;
    eglGetConfigAttrib(g.dpy, g.config, EGL_CONFIG_ID, &g.configId);
    return true;
}

} // namespace
const char *DisplayName(const char *name)
{
    if (name && *name)
        return name;
    return "EGL";
}

const char *DisplayVariable()
{
    return nullptr;
}

bool ScreenWorkArea(int &, int &, int &, int &)
{
    return false; // no screen: windows of any size
}

bool OpenDisplay(const char *)
{
    if (g.dpy != EGL_NO_DISPLAY)
        return true;
    g = DisplayState();
    EGLDisplay d = PlatformDisplay();
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
        QError("QXWindow: no EGL display without a display server (%s)", ErrorText(eglGetError()));
        return false;
    }
    g.dpy = d;
    // The renderer uses the fixed-function pipeline: desktop GL, whose default context is the
    // compatibility profile.
    if (!eglBindAPI(EGL_OPENGL_API) || !ChooseConfig()) {
        QError("QXWindow: no EGL configuration for desktop OpenGL (%s)", ErrorText(eglGetError()));
        eglTerminate(d);
        g = DisplayState();
        return false;
    }
    QLog(LOG_INFO, "EGL %d.%d on the %s platform", major, minor, g.platformName);
    return true;
}

void CloseDisplay()
{
    if (g.dpy == EGL_NO_DISPLAY)
        return;
    // Windows still alive belong to their owners, who delete the records later; their surfaces
    // go with the display.
    for (NativeWindow *w = FirstLiveWindow(); w; w = w->nextLive)
        Rec(w)->surface = EGL_NO_SURFACE;
    eglMakeCurrent(g.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglTerminate(g.dpy);
    g = DisplayState();
}

bool IsDisplayOpen()
{
    return g.dpy != EGL_NO_DISPLAY;
}

int NativeConfigId(const NativeWindow *w)
{
    return w ? g.configId : 0;
}

bool NativeWindowStartsBlack(const NativeWindow *)
{
    return false;
}

} // namespace egl
} // namespace plat
