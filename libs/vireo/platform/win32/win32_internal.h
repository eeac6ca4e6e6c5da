// State shared by the Win32/WGL backend files: the records behind plat::NativeWindow and
// plat::GLContext, and the window class. Only platform/win32/ (and tests) include it.
#ifndef VIREO_PLATFORM_WIN32_INTERNAL_H
#define VIREO_PLATFORM_WIN32_INTERNAL_H

#include "vireo/platform/platform.h"

// vireo/gl.h defines these for the GL headers when it comes first; <windows.h> defines them.
#undef APIENTRY
#undef WINGDIAPI
#undef CALLBACK

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// <windows.h> makes this a macro for its own function; the name belongs to the platform
// interface here.
#undef GetCharWidth

namespace plat {

struct NativeWindow
{
    HWND hwnd = nullptr;
    HDC dc = nullptr;            // the class's own device context (CS_OWNDC)
    NativeWindow *parent = nullptr;
    GLContext *context = nullptr; // the last context made for this window (for read-back)
    int pixelFormat = 0;
    int width = 0, height = 0;    // client area
    bool fullScreen = false;
    bool modeChanged = false;     // the display mode was switched and must be restored
    NativeWindow *nextLive = nullptr;
};

struct GLContext
{
    HGLRC rc = nullptr;
    NativeWindow *window = nullptr;
};

namespace win32 {

// The window class every native window uses.
extern const char kClassName[];

// Every live native window, newest first.
extern NativeWindow *g_live;

// The record of a window handle, or null.
NativeWindow *FindLive(HWND hwnd);

// The window procedure registered with the class.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The system's text for an error code (GetLastError), without the trailing line break.
void ErrorText(DWORD code, char *buf, size_t size);

} // namespace win32
} // namespace plat

#endif
