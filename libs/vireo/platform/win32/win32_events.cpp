// The window procedure of the backend and the message pump: window messages become native
// messages (keys as virtual-key codes with the modifier bits held when they were made, buttons
// 1 to 3, motion, paint, close) handed to QWndProc; the screen saver and monitor power-down are
// held off.
#include "vireo/platform/win32/win32_events.h"

#include "vireo/platform/win32/win32_internal.h"
#include "vireo/wndproc.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plat {
namespace win32 {

namespace {

// Client coordinates of a mouse message: signed 16-bit halves of lParam (negative while the
// pointer is captured outside the window).
int LowWord(intptr_t l) { return (int)(short)(l & 0xFFFF); }
int HighWord(intptr_t l) { return (int)(short)((l >> 16) & 0xFFFF); }

int HeldModifiers()
{
    int bits = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        bits |= 0x10000;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        bits |= 0x40000;
    if (GetKeyState(VK_MENU) & 0x8000)
        bits |= 0x80000;
    return bits;
}

bool AnyButtonHeld(WPARAM wParam)
{
    return (wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) != 0;
}

// Files dropped on a window: their paths and the drop point in its client area go to the
// window procedure; the drop's memory is given back.
void DeliverDrop(HWND hwnd, HDROP drop)
{
    std::vector<std::string> paths;
    UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length, '\0');
        if (length && DragQueryFileA(drop, i, &path[0], length + 1) == length)
            paths.push_back(path);
    }
    POINT at = {0, 0};
    DragQueryPoint(drop, &at);
    DragFinish(drop);
    if (paths.empty())
        return;
    NativeMsg out;
    out.kind = NMSG_DROP;
    out.window = (uintptr_t)hwnd;
    out.x = at.x;
    out.y = at.y;
    out.time = (uint32_t)GetMessageTime();
    out.paths = &paths;
    QWndProc(out);
}

} // namespace

bool ConvertMessage(const RawMessage &m, NativeMsg &out)
{
    out = NativeMsg();
    out.time = m.time;
    switch (m.msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        int vk = (int)(m.wParam & 0xFFFF);
        if (vk == 0 || vk == 0xFF) // no key, or a key without a code
            return false;
        out.kind = (m.msg == WM_KEYDOWN || m.msg == WM_SYSKEYDOWN) ? NMSG_KEYDOWN : NMSG_KEYUP;
        out.code = vk | (m.modifiers & 0xFFFF0000);
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        out.kind = (m.msg == WM_LBUTTONDOWN || m.msg == WM_MBUTTONDOWN || m.msg == WM_RBUTTONDOWN) ? NMSG_BUTTONDOWN
                                                                                                : NMSG_BUTTONUP;
        out.code = (m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP)   ? 1
                   : (m.msg == WM_MBUTTONDOWN || m.msg == WM_MBUTTONUP) ? 2
                                                                        : 3;
        out.x = LowWord(m.lParam);
        out.y = HighWord(m.lParam);
        return true;
    case WM_MOUSEMOVE:
        out.kind = NMSG_MOTION;
        out.x = LowWord(m.lParam);
        out.y = HighWord(m.lParam);
        return true;
    case WM_PAINT:
        out.kind = NMSG_PAINT;
        out.width = std::max(1280, m.clientWidth);
        out.height = std::max(1024, m.clientHeight);
        return true;
    case WM_CLOSE:
        out.kind = NMSG_CLOSE;
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
        return 0;
    case WM_DROPFILES:
        DeliverDrop(hwnd, (HDROP)wParam);
        return 0;
    case WM_ERASEBKGND:
        // GL paints every pixel; erasing first would only flicker.
        return 1;
    case WM_SYSCOMMAND: {
        UINT cmd = (UINT)(wParam & 0xFFF0);
        if (cmd == SC_SCREENSAVE || cmd == SC_MONITORPOWER)
            return 0;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_GETMINMAXINFO:
        if (WindowRec *w = FindLive(hwnd)) {
            if (w->minWidth > 0 && w->minHeight > 0) {
                // The limit is the client area's; the system wants the whole frame's.
                RECT r = {0, 0, w->minWidth, w->minHeight};
                AdjustWindowRectEx(&r, (DWORD)GetWindowLongPtrA(hwnd, GWL_STYLE), FALSE,
                                   (DWORD)GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
                MINMAXINFO *mm = (MINMAXINFO *)lParam;
                mm->ptMinTrackSize.x = r.right - r.left;
                mm->ptMinTrackSize.y = r.bottom - r.top;
                return 0;
            }
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SIZE:
        if (WindowRec *w = FindLive(hwnd)) {
            w->width = LOWORD(lParam);
            w->height = HIWORD(lParam);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    default:
        break;
    }

    RawMessage m;
    m.msg = msg;
    m.wParam = (uintptr_t)wParam;
    m.lParam = (intptr_t)lParam;
    m.time = (uint32_t)GetMessageTime();
    if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP)
        m.modifiers = HeldModifiers();
    if (msg == WM_PAINT) {
        RECT r;
        if (GetClientRect(hwnd, &r)) {
            m.clientWidth = r.right;
            m.clientHeight = r.bottom;
        }
    }
    NativeMsg out;
    if (!ConvertMessage(m, out))
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    out.window = (uintptr_t)hwnd;

    // The window pressed in keeps the pointer until every button is up, as X's implicit grab
    // does: the release reaches the window that saw the press.
    if (out.kind == NMSG_BUTTONDOWN)
        SetCapture(hwnd);
    QWndProc(out);
    if (out.kind == NMSG_BUTTONUP && !AnyButtonHeld(wParam) && GetCapture() == hwnd)
        ReleaseCapture();

    switch (msg) {
    case WM_PAINT:
        // Validates the area, so the message is not sent again at once.
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt+F4 and the window menu keep working.
        if (wParam == VK_F4 || wParam == VK_SPACE)
            return DefWindowProcA(hwnd, msg, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

void PumpEvents()
{
    // What child windows drew while the previous messages were handled goes to the screen first.
    bool showChildren = PresentChildrenThroughTop();
    if (showChildren)
        PresentFrontChildren();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (showChildren)
            NoteMessagesHandled();
        if (msg.message == WM_QUIT) {
            NativeMsg close;
            close.kind = NMSG_CLOSE;
            QWndProc(close);
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

} // namespace win32
} // namespace plat
