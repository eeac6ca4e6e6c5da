// The X event pump: converts pending X events into native messages (keys as Windows
// virtual-key codes with the modifier bits of the event's own state, buttons 1 to 3, motion,
// the last expose of a series, the window manager's close request) and hands them to the
// window procedure.
#include "vireo/platform/x11/x11_events.h"

#include "vireo/platform/x11/x11_internal.h"
#include "vireo/wndproc.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>

namespace plat {
namespace x11 {

namespace {

struct KeyMap
{
    KeySym sym;
    int vk;
};

const KeyMap kKeys[] = {
    {XK_BackSpace, 0x08}, {XK_Tab, 0x09}, {XK_ISO_Left_Tab, 0x09}, {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D}, {XK_Shift_L, 0x10}, {XK_Shift_R, 0x10}, {XK_Control_L, 0x11},
    {XK_Control_R, 0x11}, {XK_Alt_L, 0x12}, {XK_Alt_R, 0x12}, {XK_Meta_L, 0x12},
    {XK_Meta_R, 0x12}, {XK_Pause, 0x13}, {XK_Caps_Lock, 0x14},
    {XK_Escape, 0x1B}, {XK_space, 0x20}, {XK_Prior, 0x21}, {XK_Next, 0x22}, {XK_End, 0x23},
    {XK_Home, 0x24}, {XK_Left, 0x25}, {XK_Up, 0x26}, {XK_Right, 0x27}, {XK_Down, 0x28},
    {XK_Print, 0x2C}, {XK_Insert, 0x2D}, {XK_Delete, 0x2E}, {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C}, {XK_Menu, 0x5D}, {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C}, {XK_KP_Subtract, 0x6D}, {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F}, {XK_KP_Prior, 0x21}, {XK_KP_Next, 0x22}, {XK_KP_End, 0x23},
    {XK_KP_Home, 0x24}, {XK_KP_Left, 0x25}, {XK_KP_Up, 0x26}, {XK_KP_Right, 0x27},
    {XK_KP_Down, 0x28}, {XK_KP_Insert, 0x2D}, {XK_KP_Delete, 0x2E}, {XK_KP_Begin, 0x0C},
    {XK_Num_Lock, 0x90}, {XK_Scroll_Lock, 0x91}, {XK_semicolon, 0xBA}, {XK_equal, 0xBB},
    {XK_comma, 0xBC}, {XK_minus, 0xBD}, {XK_period, 0xBE}, {XK_slash, 0xBF},
    {XK_grave, 0xC0}, {XK_bracketleft, 0xDB}, {XK_backslash, 0xDC}, {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    // The extra key beside left Shift on 102-key keyboards.
    {XK_less, 0xE2}, {XK_greater, 0xE2},
};
// AltGr (ISO_Level3_Shift) is left out on purpose: it only selects the third level of other
// keys and sets no alt bit in their events, so reporting it as Alt would leave the program
// believing Alt is held while the keys arrive without it.

KeySym DisplayLookup(const XKeyEvent *ev, int level)
{
    if (!ev->display)
        return NoSymbol;
    return XkbKeycodeToKeysym(ev->display, (KeyCode)ev->keycode, 0, level);
}

// Extent of the expose series in progress, per window, so that the last expose covers every
// area of the series.
struct ExposeExtent
{
    ::Window win;
    int right, bottom;
};
ExposeExtent gExpose = {0, 0, 0};

// The far edge of an area, kept within 0 and 65535.
int ExtentOf(int pos, int size)
{
    long long e = (long long)pos + size;
    return e < 0 ? 0 : e > 65535 ? 65535 : (int)e;
}

} // namespace

int KeysymToVirtualKey(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return 0x41 + (int)(sym - XK_a);
    if (sym >= XK_A && sym <= XK_Z)
        return 0x41 + (int)(sym - XK_A);
    if (sym >= XK_0 && sym <= XK_9)
        return 0x30 + (int)(sym - XK_0);
    if (sym >= XK_F1 && sym <= XK_F24)
        return 0x70 + (int)(sym - XK_F1);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return 0x60 + (int)(sym - XK_KP_0);
    for (const KeyMap &k : kKeys)
        if (k.sym == sym)
            return k.vk;
    return 0;
}

int ModifierBits(unsigned int state)
{
    int bits = 0;
    if (state & ShiftMask)
        bits |= 0x10000;
    if (state & ControlMask)
        bits |= 0x40000;
    if (state & Mod1Mask)
        bits |= 0x80000;
    return bits;
}

bool ConvertXEvent(const XEvent &ev, NativeMsg &out, KeyLookup lookup)
{
    if (!lookup)
        lookup = DisplayLookup;
    out = NativeMsg();
    out.window = (uintptr_t)ev.xany.window;
    switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
        const XKeyEvent &k = ev.xkey;
        KeySym sym = lookup(&k, 0);
        // With Num Lock on, the keypad keys give their digits and decimal point (their second
        // level).
        if (k.state & Mod2Mask) {
            KeySym shifted = lookup(&k, 1);
            if ((shifted >= XK_KP_0 && shifted <= XK_KP_9) || shifted == XK_KP_Decimal ||
                shifted == XK_KP_Separator)
                sym = shifted;
        }
        int vk = KeysymToVirtualKey(sym);
        if (!vk)
            return false;
        out.kind = ev.type == KeyPress ? NMSG_KEYDOWN : NMSG_KEYUP;
        out.code = vk | ModifierBits(k.state);
        out.time = (uint32_t)k.time;
        return true;
    }
    case ButtonPress:
    case ButtonRelease: {
        const XButtonEvent &b = ev.xbutton;
        // Buttons 4 and 5 are the wheel's steps, one message per press; 6, 7 (sideways) and any
        // further buttons make nothing.
        if (b.button == 4 || b.button == 5) {
            if (ev.type != ButtonPress)
                return false;
            out.kind = NMSG_WHEEL;
            out.code = b.button == 4 ? 1 : -1;
            out.x = b.x;
            out.y = b.y;
            out.time = (uint32_t)b.time;
            return true;
        }
        if (b.button < 1 || b.button > 3)
            return false;
        out.kind = ev.type == ButtonPress ? NMSG_BUTTONDOWN : NMSG_BUTTONUP;
        out.code = (int)b.button;
        out.x = b.x;
        out.y = b.y;
        out.time = (uint32_t)b.time;
        return true;
    }
    case MotionNotify:
        out.kind = NMSG_MOTION;
        out.x = ev.xmotion.x;
        out.y = ev.xmotion.y;
        out.time = (uint32_t)ev.xmotion.time;
        return true;
    case Expose: {
        const XExposeEvent &e = ev.xexpose;
        if (gExpose.win != e.window)
            gExpose = {e.window, 0, 0};
        // Server areas are 16-bit; wider sums from a forged event are capped, not wrapped.
        gExpose.right = std::max(gExpose.right, ExtentOf(e.x, e.width));
        gExpose.bottom = std::max(gExpose.bottom, ExtentOf(e.y, e.height));
        if (e.count != 0)
            return false;
        int w = 1280, h = 1024;
        if (NativeWindow *nw = FindLive(e.window)) {
            if (nw->width > w)
                w = nw->width;
            if (nw->height > h)
                h = nw->height;
        }
        if (gExpose.right > w)
            w = gExpose.right;
        if (gExpose.bottom > h)
            h = gExpose.bottom;
        gExpose = {0, 0, 0};
        out.kind = NMSG_PAINT;
        out.width = w;
        out.height = h;
        return true;
    }
    case ClientMessage:
        if (g.dpy && ev.xclient.message_type == g.wmProtocols && ev.xclient.format == 32 &&
            (Atom)ev.xclient.data.l[0] == g.wmDeleteWindow) {
            out.kind = NMSG_CLOSE;
            return true;
        }
        return false;
    case ConfigureNotify: {
        // A size the program set itself is already recorded; any other (the window manager's)
        // is reported so that the window can follow it.
        NativeWindow *nw = FindLive(ev.xconfigure.window);
        if (!nw || (nw->width == ev.xconfigure.width && nw->height == ev.xconfigure.height))
            return false;
        nw->width = ev.xconfigure.width;
        nw->height = ev.xconfigure.height;
        out.kind = NMSG_RESIZE;
        out.width = nw->width;
        out.height = nw->height;
        return true;
    }
    default:
        return false;
    }
}

void PumpEvents()
{
    if (!g.dpy)
        return;
    // Hold off the screen saver while the program runs (a few times a minute is enough).
    uint32_t now = TimeMs();
    if (now - g.lastSaverReset > 5000) {
        g.lastSaverReset = now;
        XResetScreenSaver(g.dpy);
    }
    while (XPending(g.dpy)) {
        XEvent ev;
        XNextEvent(g.dpy, &ev);
        if (HandleDropEvent(ev))
            continue;
        NativeMsg msg;
        if (ConvertXEvent(ev, msg))
            QWndProc(msg);
    }
}

} // namespace x11
} // namespace plat
