// What every platform backend shares: the part of the window and context records that is the
// same everywhere, the list of live windows, and the table of a backend's functions through which
// the platform functions of platform.h are called. Only platform/ (and tests) include it.
#ifndef VIREO_PLATFORM_BACKEND_H
#define VIREO_PLATFORM_BACKEND_H

#include "vireo/platform/platform.h"

namespace plat {

// The start of every backend's window record: the backend's own record derives from it and adds
// its native handles. Only the backend that made a window reads past this part.
struct NativeWindow
{
    NativeWindow *parent = nullptr;   // null: a top-level window (or its parent was destroyed)
    int x = 0, y = 0;                 // position in the parent as last set
    int width = 0, height = 0;        // client area
    NativeWindow *nextLive = nullptr; // the list of live windows, newest first
};

// The start of every backend's context record.
struct GLContext
{
};

// ---- The live windows ----

// The newest live window (follow nextLive for the others), or null.
NativeWindow *FirstLiveWindow();
// Puts a new window at the head of the list.
void AddLiveWindow(NativeWindow *w);
// Takes a window out of the list as it is destroyed. Every live window below it first goes
// through forgetNative (null: nothing), since the window system destroys children with their
// parent; then its own children become top-level windows.
void RemoveLiveWindow(NativeWindow *w, void (*forgetNative)(NativeWindow *descendant));
// Whether ancestor is one of w's parents, grandparents, ...
bool IsBelow(const NativeWindow *w, const NativeWindow *ancestor);

// ---- The backend table ----

// The functions of platform.h that differ between backends compiled into one program, with the
// backend's name. A backend fills one constant table; the platform functions call through the
// table chosen when the display opens.
struct Backend
{
    const char *name;  // what LACQUER_PLATFORM and ChooseBackend name it by
    bool offscreen;    // no display server: windows nobody sees and no input

    bool (*openDisplay)(const char *name);
    void (*closeDisplay)();
    bool (*isDisplayOpen)();
    const char *(*displayName)(const char *name);
    const char *(*displayVariable)();
    bool (*screenWorkArea)(int &x, int &y, int &width, int &height);

    NativeWindow *(*createNativeWindow)(const NativeWindowDesc &desc);
    bool (*nativeWindowStartsBlack)(const NativeWindow *w);
    void (*destroyNativeWindow)(NativeWindow *w);
    uintptr_t (*nativeHandle)(const NativeWindow *w);
    void (*moveNativeWindow)(NativeWindow *w, int x, int y);
    void (*resizeNativeWindow)(NativeWindow *w, int width, int height);
    void (*setNativeMinimumSize)(NativeWindow *w, int width, int height);
    void (*setNativeTitle)(NativeWindow *w, const char *title);
    void (*mapNativeWindow)(NativeWindow *w);
    void (*unmapNativeWindow)(NativeWindow *w);
    void (*focusNativeWindow)(NativeWindow *w);
    bool (*grabNativeWindow)(NativeWindow *w, uint8_t *rgba, int width, int height);
    int (*nativeConfigId)(const NativeWindow *w);

    GLContext *(*createGLContext)(NativeWindow *w, GLContext *share);
    void (*destroyGLContext)(GLContext *c);
    bool (*makeCurrent)(NativeWindow *w, GLContext *c);
    bool (*hasCurrentContext)();
    bool (*isContextCurrent)(const GLContext *c);
    void (*swapBuffers)(NativeWindow *w);
    void *(*getProcAddress)(const char *name);

    void (*pumpEvents)();
    bool (*runOpenFileDialog)(const FileDialogDesc &desc, char *path, size_t size);
};

// The table of a backend whose namespace defines every function above under its platform.h
// name; written where those names resolve to the backend's own (inside its namespace).
#define VIREO_BACKEND_TABLE(name, offscreen)                                                       \
    {                                                                                              \
        name, offscreen, OpenDisplay, CloseDisplay, IsDisplayOpen, DisplayName, DisplayVariable,   \
            ScreenWorkArea, CreateNativeWindow, NativeWindowStartsBlack, DestroyNativeWindow,      \
            NativeHandle, MoveNativeWindow, ResizeNativeWindow, SetNativeMinimumSize,              \
            SetNativeTitle, MapNativeWindow, UnmapNativeWindow, FocusNativeWindow,                 \
            GrabNativeWindow, NativeConfigId, CreateGLContext,                                     \
            DestroyGLContext, MakeCurrent, HasCurrentContext, IsContextCurrent, SwapBuffers,       \
            GetProcAddress, PumpEvents, RunOpenFileDialog                                          \
    }

// The tables of the backends; each exists only where its folder is compiled in.
namespace x11 { extern const Backend kBackend; }
namespace egl { extern const Backend kBackend; }
namespace win32 { extern const Backend kBackend; }

} // namespace plat

#endif
