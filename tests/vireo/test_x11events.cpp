// Conversion of hand-made X events into native messages, and the window procedure's double
// clicks. No display is needed.
// gtest comes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include "vireo/event.h"
#include "vireo/platform/x11/x11_events.h"
#include "vireo/wndproc.h"

#include <X11/keysym.h>

#include <cstring>
#include <vector>

using plat::NativeMsg;
using plat::x11::ConvertXEvent;

namespace {

// The test keyboard: a key event's keycode field holds its unshifted keysym, and its shifted
// keysym is the table's second column.
struct Shifted
{
    // A keysym without a row here counts as unaffected by Shift or Num Lock.
    KeySym base, shifted;
};
const Shifted kShifted[] = {
    {XK_Tab, XK_ISO_Left_Tab},
    {XK_KP_Insert, XK_KP_0},
    {XK_KP_End, XK_KP_1},
    {XK_KP_Delete, XK_KP_Decimal},
    {XK_less, XK_greater},
    {XK_a, XK_A},
};

// Takes the place of a server keymap. Level 0 gives the keycode field back, and a higher level
// gives the second column, or the base again when no row matches: XK_KP_End at level 1 gives
// XK_KP_1, while XK_F1 stays XK_F1.
KeySym TestLookup(const XKeyEvent *ev, int level)
{
    KeySym base = (KeySym)ev->keycode;
    if (level == 0)
        return base;
    for (const Shifted &s : kShifted)
        if (s.base == base)
            return s.shifted;
    return base;
}

// The state is the modifier mask as X reports it, from just before the event, so a press of Shift
// itself comes with state 0.
XEvent KeyEvent(int type, KeySym sym, unsigned int state)
{
    XEvent ev;
    // XEvent is a union of differently sized structs. Clearing the whole of it leaves the fields
    // not set below, such as x and y, at zero.
    memset(&ev, 0, sizeof ev);
    ev.xkey.type = type;
    ev.xkey.window = 77;
    ev.xkey.keycode = (unsigned int)sym;
    ev.xkey.state = state;
    ev.xkey.time = 1000;
    return ev;
}

// The root coordinates differ from the client ones by 500, so a conversion that read the wrong
// pair would give 512 instead of 12.
XEvent ButtonEvent(int type, unsigned int button, int x, int y, Time time = 0)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xbutton.type = type;
    ev.xbutton.window = 78;
    ev.xbutton.button = button;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.x_root = x + 500; // screen coordinates are not used
    ev.xbutton.y_root = y + 500;
    ev.xbutton.time = time;
    return ev;
}

// A code is a virtual key in the low 16 bits plus modifier bits: 0x10000 for Shift, 0x40000 for
// Control, 0x80000 for Mod1. Shift+Mod1+Q is thus 0x10000 + 0x80000 + 0x51 = 0x90051.
TEST(X11Convert, KeysGiveVirtualKeyCodesWithModifierBits)
{
    struct Case
    {
        KeySym sym;
        unsigned int state;
        int code;
    } cases[] = {
        {XK_a, 0, 0x41},
        {XK_a, ShiftMask, 0x10041},
        {XK_z, ControlMask, 0x4005A},
        {XK_q, ShiftMask | Mod1Mask, 0x90051},
        {XK_5, 0, 0x35},
        {XK_Tab, 0, 0x09},
        {XK_ISO_Left_Tab, ShiftMask, 0x10009}, // keymaps that put it at the first level
        {XK_Tab, ShiftMask, 0x10009},
        {XK_Prior, 0, 0x21},
        {XK_Next, 0, 0x22},
        {XK_F1, 0, 0x70},
        {XK_F12, 0, 0x7B},
        {XK_Return, 0, 0x0D},
        {XK_KP_Enter, 0, 0x0D},
        {XK_Escape, 0, 0x1B},
        {XK_space, 0, 0x20},
        {XK_Left, 0, 0x25},
        {XK_Down, 0, 0x28},
        {XK_Delete, 0, 0x2E},
        {XK_Shift_L, 0, 0x10},
        {XK_Shift_R, 0, 0x10},
        {XK_Control_L, 0, 0x11},
        {XK_Control_R, ShiftMask, 0x10011},
        {XK_Alt_L, 0, 0x12},
        {XK_Meta_L, 0, 0x12},
        {XK_KP_Insert, 0, 0x2D},      // keypad 0 without Num Lock
        {XK_KP_Insert, Mod2Mask, 0x60}, // keypad 0 with Num Lock
        {XK_KP_End, Mod2Mask, 0x61},
        {XK_KP_Delete, 0, 0x2E},        // keypad "." without Num Lock
        {XK_KP_Delete, Mod2Mask, 0x6E}, // keypad "." with Num Lock
        {XK_less, 0, 0xE2},             // the 102nd key
        {XK_less, ShiftMask, 0x100E2},
        {XK_KP_9, 0, 0x69},
        {XK_Caps_Lock, LockMask, 0x14}, // Caps Lock state adds no bit
    };
    for (const Case &c : cases) {
        // Press and release must give the same code, modifier bits included; just the kind
        // differs.
        for (int type : {KeyPress, KeyRelease}) {
            NativeMsg m;
            ASSERT_TRUE(ConvertXEvent(KeyEvent(type, c.sym, c.state), m, TestLookup)) << std::hex << c.sym;
            EXPECT_EQ(m.kind, type == KeyPress ? plat::NMSG_KEYDOWN : plat::NMSG_KEYUP);
            // For the keypad the code depends on Mod2Mask. XK_KP_Insert alone is 0x2D, but with
            // the mask it must be 0x60, the digit TestLookup gives at level 1.
            EXPECT_EQ(m.code, c.code) << "keysym 0x" << std::hex << c.sym;
            EXPECT_EQ(m.window, 77u);
            EXPECT_EQ(m.x, 0);
            EXPECT_EQ(m.y, 0);
        }
    }
}

TEST(X11Convert, KeysWithoutACodeMakeNothing)
{
    NativeMsg m;
    // NoSymbol is what an unmapped key looks up to. XK_Hangul below is a proper keysym, but one
    // with no virtual key code here.
    EXPECT_FALSE(ConvertXEvent(KeyEvent(KeyPress, NoSymbol, 0), m, TestLookup));
    EXPECT_FALSE(ConvertXEvent(KeyEvent(KeyPress, XK_Hangul, 0), m, TestLookup));
    // AltGr itself: its key events carry no alt bit, so it must not pose as Alt.
    EXPECT_FALSE(ConvertXEvent(KeyEvent(KeyPress, XK_ISO_Level3_Shift, 0), m, TestLookup));
    // On release the state still holds the key's own modifier, Mod5, and that must not turn it
    // into a message either.
    EXPECT_FALSE(ConvertXEvent(KeyEvent(KeyRelease, XK_ISO_Level3_Shift, Mod5Mask), m, TestLookup));
}

TEST(X11Convert, ButtonsOneToThreeAndNoWheel)
{
    for (unsigned int b = 1; b <= 3; b++) {
        NativeMsg m;
        ASSERT_TRUE(ConvertXEvent(ButtonEvent(ButtonPress, b, 12, 34, 99), m));
        EXPECT_EQ(m.kind, plat::NMSG_BUTTONDOWN);
        EXPECT_EQ(m.code, (int)b);
        EXPECT_EQ(m.x, 12); // client coordinates, not the screen's
        EXPECT_EQ(m.y, 34);
        EXPECT_EQ(m.time, 99u);
        // The message is reused from the press, so the conversion has to overwrite the old kind
        // and position.
        ASSERT_TRUE(ConvertXEvent(ButtonEvent(ButtonRelease, b, 1, 2), m));
        EXPECT_EQ(m.kind, plat::NMSG_BUTTONUP);
        EXPECT_EQ(m.code, (int)b);
    }
    // X reports wheel steps as presses of buttons 4 to 7, and extra side buttons usually follow
    // from 8. Both halves of such a click are refused, so no lone release gets through.
    for (unsigned int b = 4; b <= 9; b++) {
        NativeMsg m;
        EXPECT_FALSE(ConvertXEvent(ButtonEvent(ButtonPress, b, 0, 0), m)) << b;
        EXPECT_FALSE(ConvertXEvent(ButtonEvent(ButtonRelease, b, 0, 0), m)) << b;
    }
}

// The conversion keeps the reach of a series between calls. The first part ends at 1500 + 300 =
// 1800 and the last at 0 + 5 = 5, so the paint is 1800 wide. The lowest edge is 10 + 20 = 30,
// which is raised to the minimum of 1024.
TEST(X11Convert, ExposeActsOnTheLastOfASeriesWithTheWholeArea)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xexpose.type = Expose;
    ev.xexpose.window = 90;
    ev.xexpose.x = 1500;
    ev.xexpose.y = 10;
    ev.xexpose.width = 300;
    ev.xexpose.height = 20;
    // The count tells how many exposes of the series are still to come: 1 means wait, 0 means this
    // is the last.
    ev.xexpose.count = 1;
    NativeMsg m;
    EXPECT_FALSE(ConvertXEvent(ev, m));
    ev.xexpose.x = 0;
    ev.xexpose.width = 5;
    ev.xexpose.count = 0;
    ASSERT_TRUE(ConvertXEvent(ev, m));
    EXPECT_EQ(m.kind, plat::NMSG_PAINT);
    EXPECT_EQ(m.width, 1800); // the series reached beyond 1280
    EXPECT_EQ(m.height, 1024);
    // A lone small expose covers at least 1280 x 1024.
    ASSERT_TRUE(ConvertXEvent(ev, m));
    // The same event now gives 1280, not 1800: the remembered reach has to be dropped once a
    // series has made its paint.
    EXPECT_EQ(m.width, 1280);
    EXPECT_EQ(m.height, 1024);
}

// The window procedure without a window manager posts every event without a target.
class WndProcQueue : public ::testing::Test
{
protected:
    // The window procedure remembers the last press between calls, so it is reset here to keep one
    // test's clicks from pairing with another's.
    void SetUp() override
    {
        QCreateEventQueue();
        QWndProcReset();
    }
    void TearDown() override { QDestroyEventQueue(); }

    // Leaves the queue empty, so a test that loops over cases can call it after each one and see
    // that case's events alone.
    std::vector<QEvent> Drain()
    {
        std::vector<QEvent> out;
        while (QEventCount() > 0) {
            QEvent ev;
            QNextEvent(&ev);
            out.push_back(ev);
        }
        return out;
    }
    static NativeMsg Msg(int kind, int code, uint32_t time, int x = 5, int y = 6)
    {
        NativeMsg m;
        m.kind = kind;
        m.code = code;
        m.time = time;
        m.x = x;
        m.y = y;
        m.window = 1;
        return m;
    }
};

TEST_F(WndProcQueue, MouseEventsCarryClientCoordinatesAsRootCoordinates)
{
    QWndProc(Msg(plat::NMSG_MOTION, 0, 0, 40, 50));
    QWndProc(Msg(plat::NMSG_BUTTONUP, 3, 0, 41, 51));
    // The message has a position on purpose, to show that it is dropped for keys, while the
    // modifier bits in the code pass through unchanged.
    QWndProc(Msg(plat::NMSG_KEYDOWN, 0x10041, 0, 41, 51));
    std::vector<QEvent> evs = Drain();
    ASSERT_EQ(evs.size(), 3u);
    EXPECT_EQ(evs[0].type, EV_MOTION);
    EXPECT_EQ(evs[0].x, 40);
    EXPECT_EQ(evs[0].rootX, 40);
    EXPECT_EQ(evs[0].rootY, 50);
    EXPECT_EQ(evs[1].type, EV_BUTTONRELEASE);
    EXPECT_EQ(evs[1].code, 3);
    EXPECT_EQ(evs[2].type, EV_KEYPRESS);
    EXPECT_EQ(evs[2].code, 0x10041);
    EXPECT_EQ(evs[2].x, 0); // key events carry no position
    EXPECT_EQ(evs[2].rootX, 0);
    for (const QEvent &e : evs) {
        EXPECT_EQ(e.target, nullptr);
        EXPECT_EQ(e.tag, 0);
    }
}

// A press makes a double click when the last one was of the same button, less than 260 ms before,
// with no motion between: 1259 - 1000 = 259 counts, 260 does not. A release between is harmless. A
// pair is used up, so a third press 10 ms later makes none.
TEST_F(WndProcQueue, DoubleClicks)
{
    struct Step
    {
        int kind, code;
        // Unsigned 32-bit milliseconds, so differences survive the wrap: 0x10 - 0xFFFFFFF0 is
        // 0x20, or 32 ms.
        uint32_t time;
    };
    struct Case
    {
        const char *what;
        std::vector<Step> steps;
        int doubleClicks;
    } cases[] = {
        {"second press within 260 ms", {{plat::NMSG_BUTTONDOWN, 1, 1000}, {plat::NMSG_BUTTONUP, 1, 1050}, {plat::NMSG_BUTTONDOWN, 1, 1259}}, 1},
        {"second press at 260 ms", {{plat::NMSG_BUTTONDOWN, 1, 1000}, {plat::NMSG_BUTTONDOWN, 1, 1260}}, 0},
        {"motion in between", {{plat::NMSG_BUTTONDOWN, 1, 1000}, {plat::NMSG_MOTION, 0, 1010}, {plat::NMSG_BUTTONDOWN, 1, 1020}}, 0},
        {"other button", {{plat::NMSG_BUTTONDOWN, 1, 1000}, {plat::NMSG_BUTTONDOWN, 3, 1020}}, 0},
        {"third press starts afresh", {{plat::NMSG_BUTTONDOWN, 2, 1000}, {plat::NMSG_BUTTONDOWN, 2, 1010}, {plat::NMSG_BUTTONDOWN, 2, 1020}}, 1},
        {"clock wraps", {{plat::NMSG_BUTTONDOWN, 1, 0xFFFFFFF0u}, {plat::NMSG_BUTTONDOWN, 1, 0x10}}, 1},
    };
    for (const Case &c : cases) {
        // Forgets the press the case before ended with, so each count comes from its own steps.
        QWndProcReset();
        for (const Step &s : c.steps)
            QWndProc(Msg(s.kind, s.code, s.time));
        std::vector<QEvent> evs = Drain();
        int doubles = 0;
        for (size_t i = 0; i < evs.size(); i++)
            if (evs[i].type == EV_DOUBLECLICK) {
                doubles++;
                // Right after the press it pairs, with the same button and position.
                ASSERT_GT(i, 0u);
                // The assertion above leaves the test when i is 0, before i - 1 could wrap around.
                EXPECT_EQ(evs[i - 1].type, EV_BUTTONPRESS);
                EXPECT_EQ(evs[i].code, evs[i - 1].code);
                EXPECT_EQ(evs[i].x, evs[i - 1].x);
            }
        EXPECT_EQ(doubles, c.doubleClicks) << c.what;
    }
}

TEST_F(WndProcQueue, CloseWithoutApplicationHasNoTarget)
{
    QWndProc(Msg(plat::NMSG_CLOSE, 0, 0));
    std::vector<QEvent> evs = Drain();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].type, EV_CLOSE);
    EXPECT_EQ(evs[0].target, nullptr);
}

} // namespace
