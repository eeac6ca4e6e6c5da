// State shared by the Win32/WGL backend files: the records behind plat::NativeWindow and
// plat::GLContext, the window class, the backend's state, and the functions its table holds.
// Only platform/win32/ (and tests) include it.
#ifndef VIREO_PLATFORM_WIN32_INTERNAL_H
#define VIREO_PLATFORM_WIN32_INTERNAL_H

#include "vireo/platform/backend.h"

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
#include <shellapi.h>
// <windows.h> makes this a macro for its own function; the name belongs to the platform
// interface here.
#undef GetCharWidth

#include <cstdint>
#include <vector>

namespace plat {
namespace win32 {

struct ContextRec;

struct WindowRec : NativeWindow
{
    HWND hwnd = nullptr;
    HDC dc = nullptr;            // the class's own device context (CS_OWNDC)
    ContextRec *context = nullptr; // the last context made for this window (for read-back)
    int pixelFormat = 0;
    int minWidth = 0, minHeight = 0; // the smallest client area the user may give it (0: none)
    bool fullScreen = false;
    bool modeChanged = false;     // the display mode was switched and must be restored
    // Showing a GL child through its top-level (where the window system does not show it):
    bool swaps = false;           // it presents by swapping buffers (else it draws to the front)
    bool drawn = false;           // bound for drawing since it was last shown
    DWORD lastPresent = 0;        // when it was last shown (GetTickCount)
    std::vector<uint8_t> frame;   // its picture on the way there
};

struct ContextRec : GLContext
{
    HGLRC rc = nullptr;
    WindowRec *window = nullptr;
};

// Every window and context this backend is handed was made by it.
inline WindowRec *Rec(NativeWindow *w) { return static_cast<WindowRec *>(w); }
inline const WindowRec *Rec(const NativeWindow *w) { return static_cast<const WindowRec *>(w); }
inline ContextRec *Rec(GLContext *c) { return static_cast<ContextRec *>(c); }
inline const ContextRec *Rec(const GLContext *c) { return static_cast<const ContextRec *>(c); }

// The backend's state (the live windows are in the portable list).
struct DisplayState
{
    bool classTried = false;      // the window class was registered (or that failed)
    bool classReady = false;
    bool displayOpen = false;
    bool desktopRefused = false;  // the desktop refused the first window: no display to open
    bool messagesHandled = false; // since front-buffer children were last shown
    int childrenThroughTop = -1;  // PresentChildrenThroughTop's answer; -1: not asked yet
};

extern DisplayState g;

// The window class every native window uses.
extern const char kClassName[];

// The record of a window handle, or null.
WindowRec *FindLive(HWND hwnd);

// The window procedure registered with the class.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Whether GL child windows must be shown through their top-level window: true where the
// window system renders them off the screen and never shows the result (the Windows API
// emulation on X11). Decided once per process.
bool PresentChildrenThroughTop();

// Shows a GL child window's finished frame (its back buffer, read through its current context,
// before the swap) in its top-level window. Does nothing for top-level windows, hidden windows,
// or when the child's context is not current.
void PresentChildFrame(WindowRec *w);

// Shows the GL child windows that draw into their front buffer and may have drawn since they
// were last shown; the context bound before is bound again.
void PresentFrontChildren();

// Reads a rectangle of the current context's buffer (GL_BACK or GL_FRONT) as 4-byte pixels of
// the format (GL_RGBA, GL_BGRA_EXT), rows bottom-up and tightly packed; the read buffer and the
// pack state are left as they were.
void ReadBufferPixels(unsigned buffer, int x, int y, int width, int height, unsigned format, void *out);

// Records that window messages were handled (after which front-buffer children may have drawn).
void NoteMessagesHandled();

// The system's text for an error code (GetLastError), without the trailing line break.
void ErrorText(DWORD code, char *buf, size_t size);
// The reason the last failed call gave (GetLastError, to be cleared before the call), or words
// saying that it gave none.
void CallFailedText(char *buf, size_t size);

// The backend's side of platform.h, in its table.
#include "vireo/platform/backend_functions.h"

} // namespace win32
} // namespace plat

#endif
