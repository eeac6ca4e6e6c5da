// Native X windows: creation with a GL-capable visual, full screen through XRandR, geometry,
// mapping, keyboard focus and reading back the visible contents.
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include <X11/extensions/Xrandr.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {
namespace x11 {

GLXFBConfig ChooseConfig(bool accum, int *configId);

// Every native window selects its own input, so each event arrives for the window it
// happened in.
static const long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | ExposureMask | StructureNotifyMask | FocusChangeMask;

// Switches the screen to a mode of width x height; remembers the mode it replaced.
static bool SwitchMode(WindowRec *w, int width, int height)
{
    int evBase = 0, errBase = 0;
    if (!XRRQueryExtension(g.dpy, &evBase, &errBase))
        return false;
    XRRScreenConfiguration *conf = XRRGetScreenInfo(g.dpy, g.root);
    if (!conf)
        return false;
    int nsizes = 0;
    XRRScreenSize *sizes = XRRConfigSizes(conf, &nsizes);
    Rotation rot = 0;
    SizeID current = XRRConfigCurrentConfiguration(conf, &rot);
    int want = -1;
    for (int i = 0; i < nsizes; i++)
        if (sizes[i].width == width && sizes[i].height == height) {
            want = i;
            break;
        }
    bool ok = false;
    if (want == (int)current) {
        ok = true;
    } else if (want >= 0) {
        BeginTrap();
        Status st = XRRSetScreenConfig(g.dpy, conf, g.root, want, rot, CurrentTime);
        int err = EndTrap();
        if (st == Success && !err) {
            ok = true;
            w->modeChanged = true;
            w->oldSizeIndex = current;
            w->oldRotation = rot;
        }
    }
    XRRFreeScreenConfigInfo(conf);
    return ok;
}

void RestoreMode(WindowRec *w)
{
    if (!w->modeChanged)
        return;
    w->modeChanged = false;
    XRRScreenConfiguration *conf = XRRGetScreenInfo(g.dpy, g.root);
    if (!conf)
        return;
    BeginTrap();
    XRRSetScreenConfig(g.dpy, conf, g.root, w->oldSizeIndex, w->oldRotation, CurrentTime);
    EndTrap();
    XRRFreeScreenConfigInfo(conf);
}

// Whether the window is mapped and all its ancestors too: only then has the server painted it.
static bool Viewable(::Window win)
{
    XWindowAttributes wa;
    return XGetWindowAttributes(g.dpy, win, &wa) && wa.map_state == IsViewable;
}

// Waits (at most about a second) until the window is mapped: X refuses the input focus
// for an unmapped window.
static bool WaitMapped(::Window win)
{
    for (int i = 0; i < 200; i++) {
        XEvent ev;
        if (XCheckTypedWindowEvent(g.dpy, win, MapNotify, &ev) || Viewable(win))
            return true;
        XSync(g.dpy, False);
        SleepMs(5);
    }
    return false;
}

NativeWindow *CreateNativeWindow(const NativeWindowDesc &d)
{
    if (!g.dpy) {
        QError("QXWindow: no display connection");
        return nullptr;
    }
    int configId = 0;
    GLXFBConfig config = ChooseConfig(d.accum, &configId);
    if (!config) {
        QError("(QXWindow) ChoosePixelFormat() failed");
        return nullptr;
    }
    XVisualInfo *vi = glXGetVisualFromFBConfig(g.dpy, config);
    if (!vi) {
        QError("(QXWindow) SetPixelFormat() failed");
        return nullptr;
    }
    int r = 0, gr = 0, b = 0, depth = 0, stencil = 0;
    glXGetFBConfigAttrib(g.dpy, config, GLX_RED_SIZE, &r);
    glXGetFBConfigAttrib(g.dpy, config, GLX_GREEN_SIZE, &gr);
    glXGetFBConfigAttrib(g.dpy, config, GLX_BLUE_SIZE, &b);
    glXGetFBConfigAttrib(g.dpy, config, GLX_DEPTH_SIZE, &depth);
    glXGetFBConfigAttrib(g.dpy, config, GLX_STENCIL_SIZE, &stencil);
    QLog(LOG_INFO, "Pixfmt %d: %d color bits, %d depthbuffer bits, %d stencil bits.", configId, r + gr + b,
         depth, stencil);

    WindowRec *w = new WindowRec;
    w->parent = d.parent;
    w->config = config;
    w->configId = configId;
    w->x = d.x;
    w->y = d.y;
    w->width = d.width > 0 ? d.width : 1;
    w->height = d.height > 0 ? d.height : 1;
    w->fullScreen = !d.parent && d.fullScreen;

    if (w->fullScreen && !SwitchMode(w, d.fsWidth, d.fsHeight))
        QWarn("QXWindow: Can't set fullscreen mode %dx%dx%d", d.fsWidth, d.fsHeight, d.fsBits);

    ::Window parentWin = d.parent ? Rec(d.parent)->win : g.root;
    w->colormap = XCreateColormap(g.dpy, g.root, vi->visual, AllocNone);
    XSetWindowAttributes wa;
    memset(&wa, 0, sizeof wa);
    wa.colormap = w->colormap;
    wa.border_pixel = 0;
    // The server paints the window black when it maps it, at no cost to the client (a GL
    // clear of the front buffer is a full-window transfer on software renderers). Pixel 0 is
    // black in the true-colour visuals the configurations come with.
    wa.background_pixel = 0;
    wa.event_mask = kEventMask;
    wa.override_redirect = w->fullScreen ? True : False;
    unsigned long mask = CWColormap | CWBorderPixel | CWBackPixel | CWEventMask | CWOverrideRedirect;
    int x = w->fullScreen ? 0 : w->x, y = w->fullScreen ? 0 : w->y;
    BeginTrap();
    w->win = XCreateWindow(g.dpy, parentWin, x, y, (unsigned)w->width, (unsigned)w->height, 0, vi->depth,
                           InputOutput, vi->visual, mask, &wa);
    int err = EndTrap();
    XFree(vi);
    if (!w->win || err) {
        char text[256];
        ErrorText(err, text, sizeof text);
        QError("QXWindow: can't create the native window (%s)", text);
        if (w->win)
            XDestroyWindow(g.dpy, w->win);
        XFreeColormap(g.dpy, w->colormap);
        RestoreMode(w);
        delete w;
        return nullptr;
    }

    if (!d.parent) {
        XClassHint hint;
        hint.res_name = const_cast<char *>("vireo");
        hint.res_class = const_cast<char *>("OpenGL");
        XSetClassHint(g.dpy, w->win, &hint);
        XStoreName(g.dpy, w->win, "Vireo");
        XChangeProperty(g.dpy, w->win, g.netWmName, g.utf8String, 8, PropModeReplace,
                        (const unsigned char *)"Vireo", 5);
        XSetWMProtocols(g.dpy, w->win, &g.wmDeleteWindow, 1);
        AcceptDrops(w->win);
        XSizeHints *sh = XAllocSizeHints();
        if (sh) {
            sh->flags = USPosition | USSize;
            sh->x = x;
            sh->y = y;
            sh->width = w->width;
            sh->height = w->height;
            XSetWMNormalHints(g.dpy, w->win, sh);
            XFree(sh);
        }
    }

    AddLiveWindow(w);

    XMapRaised(g.dpy, w->win);
    const bool mapped = WaitMapped(w->win);
    // A viewable window has been painted black (a mapped one inside a hidden parent or a frame
    // not yet shown has not; the caller clears those through GL). Without a background from now
    // on, later exposures keep what the program drew instead of flashing black before it paints
    // again (the main window and the dialogs draw to the front buffer and never swap).
    w->startsBlack = mapped && Viewable(w->win);
    XSetWindowBackgroundPixmap(g.dpy, w->win, None);
    if (mapped)
        x11::FocusNativeWindow(w);
    return w;
}

void DestroyNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (!w)
        return;
    // Children of this window go with it on the server; forget their records' windows.
    RemoveLiveWindow(w, [](NativeWindow *c) { Rec(c)->win = 0; });
    if (g.dpy) {
        if (w->win)
            XDestroyWindow(g.dpy, w->win);
        if (w->colormap)
            XFreeColormap(g.dpy, w->colormap);
        RestoreMode(w);
        XFlush(g.dpy);
    }
    delete w;
}

uintptr_t NativeHandle(const NativeWindow *w)
{
    return w ? (uintptr_t)Rec(w)->win : 0;
}

void MoveNativeWindow(NativeWindow *nw, int x, int y)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win)
        return;
    XMoveWindow(g.dpy, w->win, x, y);
    w->x = x;
    w->y = y;
}

void ResizeNativeWindow(NativeWindow *nw, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win || width <= 0 || height <= 0)
        return;
    XResizeWindow(g.dpy, w->win, (unsigned)width, (unsigned)height);
    // The GL drawable takes its size from the server: the new size must be there before the
    // next frame is drawn.
    XSync(g.dpy, False);
    w->width = width;
    w->height = height;
}

void SetNativeTitle(NativeWindow *nw, const char *title)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win || w->parent || !title)
        return;
    // WM_NAME for window managers that read only it (Latin-1 there), _NET_WM_NAME in UTF-8.
    XStoreName(g.dpy, w->win, title);
    XChangeProperty(g.dpy, w->win, g.netWmName, g.utf8String, 8, PropModeReplace,
                    (const unsigned char *)title, (int)strlen(title));
    XFlush(g.dpy);
}

void SetNativeMinimumSize(NativeWindow *nw, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win || w->parent || width <= 0 || height <= 0)
        return;
    // The hints property holds the position and size given at creation too: keep them.
    XSizeHints *sh = XAllocSizeHints();
    if (!sh)
        return;
    long supplied = 0;
    if (!XGetWMNormalHints(g.dpy, w->win, sh, &supplied))
        sh->flags = 0;
    sh->flags |= PMinSize;
    sh->min_width = width;
    sh->min_height = height;
    XSetWMNormalHints(g.dpy, w->win, sh);
    XFree(sh);
    XFlush(g.dpy);
}

void MapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (g.dpy && w && w->win)
        XMapWindow(g.dpy, w->win);
}

void UnmapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (g.dpy && w && w->win)
        XUnmapWindow(g.dpy, w->win);
}

void FocusNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win)
        return;
    XWindowAttributes wa;
    if (!XGetWindowAttributes(g.dpy, w->win, &wa) || wa.map_state != IsViewable)
        return;
    BeginTrap();
    XSetInputFocus(g.dpy, w->win, RevertToParent, CurrentTime);
    EndTrap();
}

// Bit position and width of a visual's colour mask.
static void MaskShift(unsigned long mask, int &shift, int &bits)
{
    shift = 0;
    bits = 0;
    if (!mask)
        return;
    while (!(mask & 1)) {
        mask >>= 1;
        shift++;
    }
    while (mask & 1) {
        mask >>= 1;
        bits++;
    }
}

static uint8_t Channel(unsigned long pixel, int shift, int bits)
{
    if (bits <= 0)
        return 0;
    unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
    if (bits >= 8)
        return (uint8_t)(v >> (bits - 8));
    return (uint8_t)((v * 255) / ((1ul << bits) - 1));
}

bool GrabNativeWindow(NativeWindow *nw, uint8_t *rgba, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!g.dpy || !w || !w->win || !rgba || width <= 0 || height <= 0)
        return false;
    memset(rgba, 0, (size_t)width * (size_t)height * 4);
    XWindowAttributes wa;
    if (!XGetWindowAttributes(g.dpy, w->win, &wa) || wa.map_state != IsViewable)
        return false;
    // Read only what lies inside both the window and the screen; the rest stays black.
    int rw = width < wa.width ? width : wa.width;
    int rh = height < wa.height ? height : wa.height;
    int rootX = 0, rootY = 0;
    ::Window child;
    XTranslateCoordinates(g.dpy, w->win, g.root, 0, 0, &rootX, &rootY, &child);
    int sw = DisplayWidth(g.dpy, g.screen), shh = DisplayHeight(g.dpy, g.screen);
    int x0 = rootX < 0 ? -rootX : 0, y0 = rootY < 0 ? -rootY : 0;
    if (rootX + rw > sw)
        rw = sw - rootX;
    if (rootY + rh > shh)
        rh = shh - rootY;
    rw -= x0;
    rh -= y0;
    if (rw <= 0 || rh <= 0)
        return false;
    XSync(g.dpy, False);
    BeginTrap();
    XImage *img = XGetImage(g.dpy, w->win, x0, y0, (unsigned)rw, (unsigned)rh, AllPlanes, ZPixmap);
    int err = EndTrap();
    if (!img || err) {
        char text[256];
        ErrorText(err, text, sizeof text);
        QError("QDraw::Screenshot() can't read the window (%s)", err ? text : "no image");
        if (img)
            XDestroyImage(img);
        return false;
    }
    int rs, rb, gs, gb, bs, bb;
    MaskShift(img->red_mask, rs, rb);
    MaskShift(img->green_mask, gs, gb);
    MaskShift(img->blue_mask, bs, bb);
    for (int y = 0; y < rh; y++) {
        // Rows are stored bottom-up.
        uint8_t *row = rgba + ((size_t)(height - 1 - (y + y0)) * (size_t)width + (size_t)x0) * 4;
        for (int x = 0; x < rw; x++) {
            unsigned long p = XGetPixel(img, x, y);
            row[x * 4 + 0] = Channel(p, rs, rb);
            row[x * 4 + 1] = Channel(p, gs, gb);
            row[x * 4 + 2] = Channel(p, bs, bb);
            row[x * 4 + 3] = 255;
        }
    }
    XDestroyImage(img);
    return true;
}

} // namespace x11
} // namespace plat
