// State shared by the X11/GLX backend files: the display connection, the atoms, the records
// behind plat::NativeWindow and plat::GLContext, and the functions the backend's table holds.
// Only platform/x11/ (and tests) include it.
#ifndef VIREO_PLATFORM_X11_INTERNAL_H
#define VIREO_PLATFORM_X11_INTERNAL_H

#include "vireo/platform/backend.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {
namespace x11 {

struct WindowRec : NativeWindow
{
    ::Window win = 0;
    GLXFBConfig config = nullptr;
    int configId = 0;
    Colormap colormap = 0;
    bool fullScreen = false;
    bool startsBlack = false;  // the server painted it black when it was mapped
    bool modeChanged = false;  // the screen mode was switched and must be restored
    int oldSizeIndex = 0;
    unsigned short oldRotation = 0;
};

struct ContextRec : GLContext
{
    GLXContext ctx = nullptr;
    GLXFBConfig config = nullptr;
};

// Every window and context this backend is handed was made by it.
inline WindowRec *Rec(NativeWindow *w) { return static_cast<WindowRec *>(w); }
inline const WindowRec *Rec(const NativeWindow *w) { return static_cast<const WindowRec *>(w); }
inline ContextRec *Rec(GLContext *c) { return static_cast<ContextRec *>(c); }
inline const ContextRec *Rec(const GLContext *c) { return static_cast<const ContextRec *>(c); }

struct DisplayState
{
    Display *dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    Atom wmProtocols = 0;
    Atom wmDeleteWindow = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    bool detectableRepeat = false;
    int errorCount = 0;         // X errors seen since the display opened
    unsigned char lastError = 0;
    bool quietErrors = false;   // a bracketed call reports its own failure
    uint32_t lastSaverReset = 0;
};

extern DisplayState g;

// Brackets a call that may fail: clears the error state and silences the report; EndTrap
// syncs and returns the X error code the call caused (0: none).
void BeginTrap();
int EndTrap();
// The X error text of a code.
void ErrorText(int code, char *buf, int size);

// Puts back the screen mode a full-screen window replaced (nothing when it replaced none).
void RestoreMode(WindowRec *w);

// The native window record with the X window id, or null.
WindowRec *FindLive(::Window win);

// Tells other programs that files may be dropped on a top-level window (XdndAware).
void AcceptDrops(::Window win);
// Takes part in a drop that another program makes on one of the windows: answers its messages,
// fetches the list of files and hands it to the window procedure. False for events that are no
// part of a drop.
bool HandleDropEvent(const XEvent &ev);

// The library the file dialog loads its toolkit from the first time it opens
// ("libgtk-3.so.0"); tests name one that is missing to see the dialog refuse. No effect once a
// dialog has opened.
void SetFileDialogToolkit(const char *library);

// The backend's side of platform.h, in its table.
#include "vireo/platform/backend_functions.h"

} // namespace x11
} // namespace plat

#endif
