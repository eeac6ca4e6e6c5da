// Files dropped on a window by another X client through XDND: a small source in the test (its
// own display connection) offers a list of URIs and drops it at a point of a child window; the
// program answers each message, fetches the list and posts one drop event with the local files
// and the point in that child window.
#include <gtest/gtest.h>

#include "vireo/event.h"
#include "vireo/platform/platform.h"

#include <cstring>
#include <string>
#include <vector>

// The X headers last: their macros clash with names in the class library.
#include "support/xdnd_source.h"

namespace {

using xdnd::Source;

// Pumps the program's events and serves the source until done() or two seconds.
template <class F> void Exchange(Source &src, F done)
{
    for (int i = 0; i < 200 && !done(); i++) {
        XSync(src.dpy, False);
        plat::PumpEvents();
        src.Serve();
        plat::SleepMs(10);
    }
}

// The drop events posted so far.
std::vector<QEvent> Drops()
{
    std::vector<QEvent> out;
    while (QEventCount() > 0) {
        QEvent e;
        QNextEvent(&e);
        if (e.type == EV_DROP)
            out.push_back(e);
    }
    return out;
}

} // namespace

TEST(XdndDrop, FilesReachTheWindowUnderTheDropPoint)
{
    ASSERT_TRUE(plat::ChooseBackend("x11", false));
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    QCreateEventQueue();
    plat::NativeWindowDesc d;
    d.width = 300;
    d.height = 200;
    plat::NativeWindow *top = plat::CreateNativeWindow(d);
    ASSERT_NE(top, nullptr);
    d.parent = top;
    d.x = 100;
    d.y = 50;
    d.width = 120;
    d.height = 100;
    plat::NativeWindow *child = plat::CreateNativeWindow(d);
    ASSERT_NE(child, nullptr);
    const Window topWin = (Window)plat::NativeHandle(top);

    Source src;
    ASSERT_NE(src.dpy, nullptr);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    ASSERT_EQ(XGetWindowProperty(src.dpy, topWin, src.aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                                 &data),
              Success);
    ASSERT_TRUE(data && count == 1);
    EXPECT_EQ(*(long *)data, 5) << "XDND version";
    XFree(data);
    int rootX, rootY;
    Window ignored;
    ASSERT_TRUE(XTranslateCoordinates(src.dpy, topWin, DefaultRootWindow(src.dpy), 100 + 10, 50 + 20, &rootX,
                                      &rootY, &ignored));

    struct Case
    {
        const char *what;
        Atom offered;
        std::string list;
        std::vector<std::string> paths; // empty: no drop event, the source told it failed
    } cases[] = {
        {"several files, escapes, another scheme", src.uriList,
         "file:///mods/my%20car/car.kmf\r\nhttp://example.org/x.kmf\r\nfile:///tmp/%C3%A9t%C3%A9.tga\r\n",
         {"/mods/my car/car.kmf", "/tmp/\xC3\xA9t\xC3\xA9.tga"}},
        {"no local file", src.uriList, "http://example.org/x.kmf\r\n", {}},
        {"no list of files offered", XA_STRING, "file:///a.kmf\r\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        src.list = c.list;
        src.Offer(topWin, c.offered, rootX, rootY);
        Exchange(src, [&] { return src.gotStatus; });
        ASSERT_TRUE(src.gotStatus);
        EXPECT_EQ(src.accepted, c.offered == src.uriList);
        src.Drop(topWin);
        Exchange(src, [&] { return src.gotFinished; });
        ASSERT_TRUE(src.gotFinished);
        EXPECT_EQ(src.finishedOk, !c.paths.empty());
        std::vector<QEvent> drops = Drops();
        if (c.paths.empty()) {
            EXPECT_TRUE(drops.empty());
            continue;
        }
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].x, 10);
        EXPECT_EQ(drops[0].y, 20);
        EXPECT_EQ(QDroppedFiles(&drops[0]), c.paths);
    }

    plat::DestroyNativeWindow(child);
    plat::DestroyNativeWindow(top);
    QDestroyEventQueue();
    plat::CloseDisplay();
}
