// The Windows backend's window procedure: messages as Windows delivers them become the
// platform's native messages, with the same codes the other backends produce.
#include <gtest/gtest.h>

#include "vireo/platform/win32/win32_events.h"
#include "vireo/platform/win32/win32_internal.h"

using plat::NativeMsg;
using plat::win32::ConvertMessage;
using plat::win32::RawMessage;

namespace {

// The modifiers are already in the form of the code's high bits: 0x10000 for shift, 0x40000 for
// control, 0x80000 for alt. The client size is left for the paint test to set.
RawMessage Msg(unsigned msg, uintptr_t wParam, intptr_t lParam, int modifiers = 0)
{
    RawMessage m;
    m.msg = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.modifiers = modifiers;
    m.time = 1234;
    return m;
}

// Packs a point as mouse messages carry it, x in the low word and y in the high one. The 16-bit
// casts keep a negative x from spilling its sign into y: (-5, -7) becomes 0xFFF9FFFB, and the
// conversion must extend each half's sign again.
intptr_t Point(int x, int y) { return (intptr_t)(((uint32_t)(uint16_t)y << 16) | (uint16_t)x); }

} // namespace

// Key codes join the virtual key in wParam with the modifier bits: control with shift is 0x11 +
// 0x50000 = 0x50011. Mouse codes are plain button numbers, 1 left, 2 middle and 3 right, and 0 for
// motion.
TEST(Win32Messages, KeysButtonsAndMotion)
{
    struct Case
    {
        const char *what;
        RawMessage in;
        int kind, code, x, y;
    } cases[] = {
        {"A with shift", Msg(WM_KEYDOWN, 'A', 0, 0x10000), plat::NMSG_KEYDOWN, 0x10041, 0, 0},
        {"shift+Tab", Msg(WM_KEYDOWN, VK_TAB, 0, 0x10000), plat::NMSG_KEYDOWN, 0x10009, 0, 0},
        {"F12 release", Msg(WM_KEYUP, VK_F12, 0), plat::NMSG_KEYUP, 0x7B, 0, 0},
        {"keypad point", Msg(WM_KEYDOWN, VK_DECIMAL, 0), plat::NMSG_KEYDOWN, 0x6E, 0, 0},
        {"alt+W arrives as a system key", Msg(WM_SYSKEYDOWN, 'W', 0, 0x80000), plat::NMSG_KEYDOWN, 0x80057, 0, 0},
        {"control+shift", Msg(WM_KEYDOWN, VK_CONTROL, 0, 0x50000), plat::NMSG_KEYDOWN, 0x50011, 0, 0},
        {"left press", Msg(WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 20)), plat::NMSG_BUTTONDOWN, 1, 10, 20},
        {"middle release", Msg(WM_MBUTTONUP, 0, Point(3, 4)), plat::NMSG_BUTTONUP, 2, 3, 4},
        {"right press", Msg(WM_RBUTTONDOWN, MK_RBUTTON, Point(0, 0)), plat::NMSG_BUTTONDOWN, 3, 0, 0},
        // Captured motion left of and above the window has negative client coordinates.
        {"captured motion outside", Msg(WM_MOUSEMOVE, MK_LBUTTON, Point(-5, -7)), plat::NMSG_MOTION, 0, -5, -7},
        {"close", Msg(WM_CLOSE, 0, 0), plat::NMSG_CLOSE, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NativeMsg out;
        ASSERT_TRUE(ConvertMessage(c.in, out));
        EXPECT_EQ(out.kind, c.kind);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, c.y);
        EXPECT_EQ(out.time, 1234u);
    }
}

// Width and height are raised separately: 1600 x 900 keeps its width and gets 1024 for its height,
// while 800 x 1200 becomes 1280 x 1200.
TEST(Win32Messages, PaintCoversTheWholeClientAreaAtLeast1280By1024)
{
    struct Case
    {
        // The client area's size, then the size the paint message must have.
        int cw, ch, w, h;
    } cases[] = {{640, 480, 1280, 1024}, {1600, 900, 1600, 1024}, {800, 1200, 1280, 1200}};
    for (const Case &c : cases) {
        RawMessage m = Msg(WM_PAINT, 0, 0);
        m.clientWidth = c.cw;
        m.clientHeight = c.ch;
        NativeMsg out;
        ASSERT_TRUE(ConvertMessage(m, out));
        EXPECT_EQ(out.kind, plat::NMSG_PAINT);
        EXPECT_EQ(out.width, c.w);
        EXPECT_EQ(out.height, c.h);
    }
}

TEST(Win32Messages, OthersMakeNoMessage)
{
    // Characters, double-click messages, the wheel and keys without a code go to the system.
    for (unsigned msg : {(unsigned)WM_CHAR, (unsigned)WM_LBUTTONDBLCLK, (unsigned)WM_MOUSEWHEEL, (unsigned)WM_SIZE}) {
        NativeMsg out;
        EXPECT_FALSE(ConvertMessage(Msg(msg, 'a', 0), out)) << msg;
    }
    NativeMsg out;
    // WM_KEYDOWN does convert for known keys, so here it is the key value alone that makes the
    // conversion refuse.
    EXPECT_FALSE(ConvertMessage(Msg(WM_KEYDOWN, 0xFF, 0), out));
}
