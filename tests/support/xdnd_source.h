// The dragging side of XDND for tests: a small X client with a window of its own that owns the
// drop selection, offers a list of URIs to a window and answers the window's messages and its
// request for the list.
#ifndef TESTS_SUPPORT_XDND_SOURCE_H
#define TESTS_SUPPORT_XDND_SOURCE_H

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The X headers last: their macros clash with names in the class library.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace xdnd
{

struct Source
{
    Display *dpy = nullptr;
    Window win = 0;
    std::string list; // what a request for the list is answered with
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
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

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
    // Enters the top-level window `to` offering `offered` and moves to (rootX, rootY) in root
    // window coordinates; the window answers with a status.
    void Offer(Window to, Atom offered, int rootX, int rootY)
    {
        gotStatus = accepted = gotFinished = finishedOk = false;
        Send(to, enter, 5L << 24, (long)offered, 0, 0);
        Send(to, position, 0, ((long)rootX << 16) | rootY, CurrentTime, (long)copy);
    }
    // Drops what was offered; the window fetches the list and answers with finished.
    void Drop(Window to) { Send(to, drop, 0, CurrentTime, 0, 0); }

    // Drops local files at (rootX, rootY) on the top-level window `to` as a file manager does:
    // offers them as a list of file URIs, serves the window's request for it and waits for each
    // answer timeoutMs at most. True once the window said it took them.
    bool DropFiles(Window to, int rootX, int rootY, const std::vector<std::string> &paths, int timeoutMs = 20000)
    {
        list.clear();
        for (const std::string &p : paths)
            list += "file://" + p + "\r\n";
        Offer(to, uriList, rootX, rootY);
        if (!ServeUntil(gotStatus, timeoutMs) || !accepted)
            return false;
        Drop(to);
        return ServeUntil(gotFinished, timeoutMs) && finishedOk;
    }
    // Serves until the flag is set; false when it is not set in time.
    bool ServeUntil(const bool &flag, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (Serve(); !flag && std::chrono::steady_clock::now() < end; Serve())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return flag;
    }

    // Answers what came for the source: status, the request for the list, finished.
    void Serve()
    {
        while (XPending(dpy))
        {
            XEvent e;
            XNextEvent(dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == status)
            {
                gotStatus = true;
                accepted = (e.xclient.data.l[1] & 1) && (Atom)e.xclient.data.l[4] == copy;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == finished)
            {
                gotFinished = true;
                finishedOk = (e.xclient.data.l[1] & 1) != 0;
            }
            else if (e.type == SelectionRequest)
            {
                const XSelectionRequestEvent &r = e.xselectionrequest;
                XEvent n;
                memset(&n, 0, sizeof n);
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.time = r.time;
                n.xselection.property = None;
                if (r.target == uriList)
                {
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

} // namespace xdnd

#endif
