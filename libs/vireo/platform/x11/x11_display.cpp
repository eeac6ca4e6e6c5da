// The display connection of the X11 backend and its error handler. Xlib's default handler ends
// the process on any X error; ours reports the error through QError and lets the program go on.
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace x11 {

DisplayState g;

void ErrorText(int code, char *buf, int size)
{
    buf[0] = 0;
    if (g.dpy)
        XGetErrorText(g.dpy, code, buf, size);
    if (!buf[0])
        snprintf(buf, (size_t)size, "error %d", code);
}

static int ErrorHandler(Display *, XErrorEvent *ev)
{
    g.errorCount++;
    g.lastError = ev->error_code;
    if (g.quietErrors)
        return 0;
    char text[256];
    ErrorText(ev->error_code, text, sizeof text);
    QError("QXWindow: X error: %s (request %d.%d, resource 0x%lx)", text, ev->request_code,
           ev->minor_code, (unsigned long)ev->resourceid);
    return 0;
}

void BeginTrap()
{
    if (!g.dpy)
        return;
    XSync(g.dpy, False);
    g.lastError = 0;
    g.quietErrors = true;
}

int EndTrap()
{
    if (!g.dpy)
        return 0;
    XSync(g.dpy, False);
    g.quietErrors = false;
    int code = g.lastError;
    g.lastError = 0;
    return code;
}

WindowRec *FindLive(::Window win)
{
    for (NativeWindow *w = FirstLiveWindow(); w; w = w->nextLive)
        if (Rec(w)->win == win)
            return Rec(w);
    return nullptr;
}

const char *DisplayVariable()
{
    return "DISPLAY";
}

bool ScreenWorkArea(int &x, int &y, int &width, int &height)
{
    if (!g.dpy)
        return false;
    x = y = 0;
    width = DisplayWidth(g.dpy, g.screen);
    height = DisplayHeight(g.dpy, g.screen);
    // A window manager that keeps panels or docks says what is left of the screen in
    // _NET_WORKAREA: one rectangle per desktop, the current desktop's counts.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long desktop = 0;
    if (XGetWindowProperty(g.dpy, g.root, XInternAtom(g.dpy, "_NET_CURRENT_DESKTOP", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        desktop = ((const long *)data)[0];
    if (data)
        XFree(data);
    data = nullptr;
    if (XGetWindowProperty(g.dpy, g.root, XInternAtom(g.dpy, "_NET_WORKAREA", False), 0, 1024, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count >= 4) {
        if (desktop < 0 || (unsigned long)desktop >= count / 4)
            desktop = 0;
        const long *r = (const long *)data + desktop * 4;
        if (r[2] > 0 && r[3] > 0) {
            x = (int)r[0];
            y = (int)r[1];
            width = (int)r[2];
            height = (int)r[3];
        }
    }
    if (data)
        XFree(data);
    return width > 0 && height > 0;
}

const char *DisplayName(const char *name)
{
    if (name && *name)
        return name;
    const char *env = getenv(DisplayVariable());
    return env ? env : "";
}

bool OpenDisplay(const char *name)
{
    if (g.dpy)
        return true;
    Display *dpy = XOpenDisplay(name && *name ? name : nullptr);
    if (!dpy)
        return false;
    g = DisplayState();
    g.dpy = dpy;
    g.screen = DefaultScreen(dpy);
    g.root = RootWindow(dpy, g.screen);
    XSetErrorHandler(ErrorHandler);
    // The atoms in one round trip to the server rather than one each.
    char *names[] = {(char *)"WM_PROTOCOLS", (char *)"WM_DELETE_WINDOW", (char *)"_NET_WM_NAME",
                     (char *)"UTF8_STRING"};
    Atom atoms[4] = {0, 0, 0, 0};
    XInternAtoms(dpy, names, 4, False, atoms);
    g.wmProtocols = atoms[0];
    g.wmDeleteWindow = atoms[1];
    g.netWmName = atoms[2];
    g.utf8String = atoms[3];
    // A held key repeats presses without releases in between, as on the other platform.
    Bool supported = False;
    g.detectableRepeat = XkbSetDetectableAutoRepeat(dpy, True, &supported) && supported;
    return true;
}

void CloseDisplay()
{
    if (!g.dpy)
        return;
    // Windows still alive belong to their owners, who delete the records later; their server
    // resources go with the connection.
    for (NativeWindow *nw = FirstLiveWindow(); nw; nw = nw->nextLive) {
        WindowRec *w = Rec(nw);
        RestoreMode(w);
        w->win = 0;
        w->colormap = 0;
    }
    if (glXGetCurrentContext())
        glXMakeCurrent(g.dpy, None, nullptr);
    XCloseDisplay(g.dpy);
    g = DisplayState();
}

bool IsDisplayOpen()
{
    return g.dpy != nullptr;
}

} // namespace x11
} // namespace plat
