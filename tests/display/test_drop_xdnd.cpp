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
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The dragging program: a window of its own that owns the drop selection and answers requests
// for the list with `list`.
struct Source
{
    Display *dpy = nullptr;
    Window win = 0;
    std::string list;
    Atom aware, enter, position, status, drop, finished, selection, copy, uriList;
    bool gotStatus = false, accepted = false, gotFinished = false, finishedOk = false;

    Source()
    {
        dpy = XOpenDisplay(nullptr);
        if (!dpy)
            return;
        win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
        auto atom = [&](const char *n) { return XInternAtom(dpy, n, False); };
        aware = atom("XdndAware");
        enter = atom("XdndEnter");
        position = atom("XdndPosition");
        status = atom("XdndStatus");
        drop = atom("XdndDrop");
        finished = atom("XdndFinished");
        selection = atom("XdndSelection");
        copy = atom("XdndActionCopy");
        uriList = atom("text/uri-list");
        XSetSelectionOwner(dpy, selection, win, CurrentTime);
        XSync(dpy, False);
    }
    ~Source()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }

    void Send(Window to, Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent e;
        memset(&e, 0, sizeof e);
        e.xclient.type = ClientMessage;
        e.xclient.window = to;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long)win;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy, to, False, NoEventMask, &e);
        XFlush(dpy);
    }

    // Answers what came for the source: status, the request for the list, finished.
    void Serve()
    {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == status) {
                gotStatus = true;
                accepted = (e.xclient.data.l[1] & 1) && (Atom)e.xclient.data.l[4] == copy;
            } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
                gotFinished = true;
                finishedOk = (e.xclient.data.l[1] & 1) != 0;
            } else if (e.type == SelectionRequest) {
                const XSelectionRequestEvent &r = e.xselectionrequest;
                XEvent n;
                memset(&n, 0, sizeof n);
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.time = r.time;
                n.xselection.property = None;
                if (r.target == uriList) {
                    XChangeProperty(dpy, r.requestor, r.property, uriList, 8, PropModeReplace,
                                    (const unsigned char *)list.data(), (int)list.size());
                    n.xselection.property = r.property;
                }
                XSendEvent(dpy, r.requestor, False, NoEventMask, &n);
                XFlush(dpy);
            }
        }
    }
};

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
        src.gotStatus = src.accepted = src.gotFinished = src.finishedOk = false;
        src.Send(topWin, src.enter, 5L << 24, (long)c.offered, 0, 0);
        src.Send(topWin, src.position, 0, ((long)rootX << 16) | rootY, CurrentTime, (long)src.copy);
        Exchange(src, [&] { return src.gotStatus; });
        ASSERT_TRUE(src.gotStatus);
        EXPECT_EQ(src.accepted, c.offered == src.uriList);
        src.Send(topWin, src.drop, 0, CurrentTime, 0, 0);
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
