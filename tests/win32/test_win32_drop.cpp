// Files dropped on a window of the Windows backend: WM_DROPFILES, as the shell sends it, gives
// one drop event with every path and the point in the client area of the window dropped on.
#include <gtest/gtest.h>

#include "vireo/event.h"
#include "vireo/platform/win32/win32_internal.h"

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A drop as the shell makes it: the header, then the names one after another, each ended by a
// NUL, and a NUL after the last. The receiver frees it (DragFinish).
HGLOBAL MakeDrop(int x, int y, const std::vector<std::string> &names)
{
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string &n : names)
        bytes += n.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, bytes);
    char *p = h ? (char *)GlobalLock(h) : nullptr;
    if (!p)
        return nullptr;
    DROPFILES *df = (DROPFILES *)p;
    df->pFiles = sizeof(DROPFILES);
    df->pt.x = x;
    df->pt.y = y;
    df->fNC = FALSE;
    df->fWide = FALSE;
    char *at = p + sizeof(DROPFILES);
    for (const std::string &n : names) {
        memcpy(at, n.c_str(), n.size() + 1);
        at += n.size() + 1;
    }
    GlobalUnlock(h);
    return h;
}

} // namespace

TEST(Win32Drop, DroppedFilesReachTheWindowWithThePoint)
{
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    QCreateEventQueue();
    plat::NativeWindowDesc d;
    d.width = 200;
    d.height = 150;
    plat::NativeWindow *top = plat::CreateNativeWindow(d);
    ASSERT_NE(top, nullptr);
    d.parent = top;
    d.x = 50;
    d.y = 40;
    d.width = 100;
    d.height = 80;
    plat::NativeWindow *child = plat::CreateNativeWindow(d);
    ASSERT_NE(child, nullptr);
    HWND hwnd = (HWND)plat::NativeHandle(child);
    EXPECT_TRUE(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    const std::vector<std::string> names = {"C:\\mods\\my car\\models\\car.kmf", "C:\\mods\\edit.shd"};
    HGLOBAL drop = MakeDrop(12, 34, names);
    ASSERT_NE(drop, nullptr);
    ASSERT_TRUE(PostMessageA(hwnd, WM_DROPFILES, (WPARAM)drop, 0));
    // An empty drop makes no event.
    HGLOBAL empty = MakeDrop(1, 1, {});
    ASSERT_TRUE(PostMessageA(hwnd, WM_DROPFILES, (WPARAM)empty, 0));

    QEvent ev;
    memset(&ev, 0, sizeof ev);
    int drops = 0;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 3000) {
        if (!QEventsPending()) {
            Sleep(10);
            continue;
        }
        QEvent e;
        QNextEvent(&e);
        if (e.type == EV_DROP) {
            ev = e;
            drops++;
        }
    }
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(ev.x, 12);
    EXPECT_EQ(ev.y, 34);
    EXPECT_EQ(QDroppedFiles(&ev), names);

    plat::DestroyNativeWindow(top);
    plat::DestroyNativeWindow(child);
    QDestroyEventQueue();
}
