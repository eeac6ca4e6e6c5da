// State shared by the X11/GLX backend files: the display connection, the atoms, and the records
// behind plat::NativeWindow and plat::GLContext. Only platform/x11/ (and tests) include it.
#ifndef VIREO_PLATFORM_X11_INTERNAL_H
#define VIREO_PLATFORM_X11_INTERNAL_H

#include "vireo/platform/platform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plat {

struct NativeWindow
{
    ::Window win = 0;
    NativeWindow *parent = nullptr;
    GLXFBConfig config = nullptr;
    int configId = 0;
    Colormap colormap = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool fullScreen = false;
    bool startsBlack = false;  // the server painted it black when it was mapped
    bool modeChanged = false;  // the screen mode was switched and must be restored
    int oldSizeIndex = 0;
    unsigned short oldRotation = 0;
    NativeWindow *nextLive = nullptr;  // list of every live native window
};

struct GLContext
{
    GLXContext ctx = nullptr;
    GLXFBConfig config = nullptr;
};

namespace x11 {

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
    NativeWindow *live = nullptr;
};

extern DisplayState g;

// Brackets a call that may fail: clears the error state and silences the report; EndTrap
// syncs and returns the X error code the call caused (0: none).
void BeginTrap();
int EndTrap();
// The X error text of a code.
void ErrorText(int code, char *buf, int size);

// Puts back the screen mode a full-screen window replaced (nothing when it replaced none).
void RestoreMode(NativeWindow *w);

// The native window record with the X window id, or null.
NativeWindow *FindLive(::Window win);

// The library the file dialog loads its toolkit from the first time it opens
// ("libgtk-3.so.0"); tests name one that is missing to see the dialog refuse. No effect once a
// dialog has opened.
void SetFileDialogToolkit(const char *library);

} // namespace x11
} // namespace plat

#endif
