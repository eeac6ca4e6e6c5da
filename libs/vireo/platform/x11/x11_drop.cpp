// Files dropped from other programs (XDND, version 5, with text/uri-list): the top-level windows
// say they take drops; a drag over one is answered with XdndStatus (copy accepted when the
// source offers a list of files), and at the drop the list is fetched through the selection,
// decoded into local paths and handed to the window procedure with the window under the drop
// point, before XdndFinished tells the source that it is done.
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/urilist.h"
#include "vireo/wndproc.h"

#include <X11/Xatom.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace plat {
namespace x11 {

namespace {

const long kVersion = 5;

enum
{
    A_AWARE,
    A_ENTER,
    A_POSITION,
    A_STATUS,
    A_LEAVE,
    A_DROP,
    A_FINISHED,
    A_SELECTION,
    A_TYPELIST,
    A_COPY,
    A_URILIST,
    A_PROPERTY,
    A_COUNT
};

struct DropState
{
    Display *dpy = nullptr; // the connection the atoms belong to
    Atom atoms[A_COUNT] = {};
    ::Window source = 0;    // the dragging program's window; 0: no drag in progress
    ::Window target = 0;    // our top-level window it is over
    long version = 0;
    bool uriList = false;   // the source offers text/uri-list
    int rootX = 0, rootY = 0;
    bool fetching = false;  // the list was asked for at the drop
};
DropState d;

Atom A(int which)
{
    if (d.dpy != g.dpy) {
        char *names[A_COUNT] = {(char *)"XdndAware",     (char *)"XdndEnter",    (char *)"XdndPosition",
                                (char *)"XdndStatus",    (char *)"XdndLeave",    (char *)"XdndDrop",
                                (char *)"XdndFinished",  (char *)"XdndSelection", (char *)"XdndTypeList",
                                (char *)"XdndActionCopy", (char *)"text/uri-list", (char *)"LACQUER_DROP"};
        DropState fresh;
        d = fresh;
        d.dpy = g.dpy;
        XInternAtoms(g.dpy, names, A_COUNT, False, d.atoms);
    }
    return d.atoms[which];
}

void SendToSource(int type, long l1, long l2, long l3, long l4)
{
    XEvent r;
    memset(&r, 0, sizeof r);
    r.xclient.type = ClientMessage;
    r.xclient.display = g.dpy;
    r.xclient.window = d.source;
    r.xclient.message_type = A(type);
    r.xclient.format = 32;
    r.xclient.data.l[0] = (long)d.target;
    r.xclient.data.l[1] = l1;
    r.xclient.data.l[2] = l2;
    r.xclient.data.l[3] = l3;
    r.xclient.data.l[4] = l4;
    BeginTrap(); // the source may be gone
    XSendEvent(g.dpy, d.source, False, NoEventMask, &r);
    EndTrap();
}

// Whether the source's type list (in the message, or in its XdndTypeList property when it
// offers more than three) holds text/uri-list.
bool OffersUriList(const XClientMessageEvent &m)
{
    for (int i = 2; i < 5; i++)
        if ((Atom)m.data.l[i] == A(A_URILIST))
            return true;
    if (!(m.data.l[1] & 1))
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    BeginTrap();
    if (XGetWindowProperty(g.dpy, d.source, A(A_TYPELIST), 0, 1024, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const Atom *types = (const Atom *)data;
        for (unsigned long i = 0; i < count && !found; i++)
            found = types[i] == A(A_URILIST);
    }
    if (data)
        XFree(data);
    EndTrap();
    return found;
}

// The deepest of our windows under a point of the screen, with the point in its coordinates.
WindowRec *WindowAt(::Window top, int rootX, int rootY, int &x, int &y)
{
    WindowRec *found = nullptr;
    ::Window from = g.root, into = top, child = 0;
    int fx = rootX, fy = rootY;
    while (into) {
        int tx = 0, ty = 0;
        if (!XTranslateCoordinates(g.dpy, from, into, fx, fy, &tx, &ty, &child))
            break;
        WindowRec *rec = FindLive(into);
        if (!rec)
            break;
        found = rec;
        x = fx = tx;
        y = fy = ty;
        from = into;
        into = child;
    }
    return found;
}

// The list has arrived (or the source could not give it): the window under the drop point gets
// the files, and the source is told.
void Deliver(const XSelectionEvent &s)
{
    bool ok = false;
    if (s.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        // Lists of up to 4 MB in one piece (the incremental transfer of larger ones is not
        // taken part in).
        if (XGetWindowProperty(g.dpy, d.target, A(A_PROPERTY), 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 8) {
            char host[256] = "";
            if (gethostname(host, sizeof host - 1) != 0)
                host[0] = 0;
            std::vector<std::string> paths = QDecodeUriList((const char *)data, count, host);
            int x = 0, y = 0;
            WindowRec *w = WindowAt(d.target, d.rootX, d.rootY, x, y);
            if (w && !paths.empty()) {
                NativeMsg msg;
                msg.kind = NMSG_DROP;
                msg.window = (uintptr_t)w->win;
                msg.x = x;
                msg.y = y;
                msg.time = (uint32_t)s.time;
                msg.paths = &paths;
                QWndProc(msg);
                ok = true;
            }
        }
        if (data)
            XFree(data);
    }
    SendToSource(A_FINISHED, ok ? 1 : 0, ok ? (long)A(A_COPY) : (long)None, 0, 0);
    d.source = 0;
    d.fetching = false;
}

} // namespace

void AcceptDrops(::Window win)
{
    if (!g.dpy || !win)
        return;
    long version = kVersion;
    XChangeProperty(g.dpy, win, A(A_AWARE), XA_ATOM, 32, PropModeReplace, (const unsigned char *)&version, 1);
}

bool HandleDropEvent(const XEvent &ev)
{
    if (!g.dpy)
        return false;
    if (ev.type == SelectionNotify) {
        const XSelectionEvent &s = ev.xselection;
        if (!d.fetching || s.requestor != d.target || s.selection != A(A_SELECTION))
            return false;
        Deliver(s);
        return true;
    }
    if (ev.type != ClientMessage || ev.xclient.format != 32)
        return false;
    const XClientMessageEvent &m = ev.xclient;
    Atom type = m.message_type;
    if (type == A(A_ENTER)) {
        // A new drag replaces one whose source vanished without XdndLeave.
        d.source = (::Window)m.data.l[0];
        d.target = m.window;
        d.version = (m.data.l[1] >> 24) & 0xFF;
        d.fetching = false;
        d.uriList = FindLive(m.window) && OffersUriList(m);
        return true;
    }
    if (type != A(A_POSITION) && type != A(A_LEAVE) && type != A(A_DROP))
        return false;
    // Messages of another source or for another window than the drag's are not ours to answer.
    if (!d.source || (::Window)m.data.l[0] != d.source || m.window != d.target)
        return true;
    if (type == A(A_POSITION)) {
        d.rootX = (int)((m.data.l[2] >> 16) & 0xFFFF);
        d.rootY = (int)(m.data.l[2] & 0xFFFF);
        // Accepted as a copy anywhere on the window; a position for every move (empty rectangle).
        SendToSource(A_STATUS, d.uriList ? 3 : 2, 0, 0, d.uriList ? (long)A(A_COPY) : (long)None);
    } else if (type == A(A_LEAVE)) {
        d.source = 0;
    } else if (!d.uriList || d.fetching) {
        SendToSource(A_FINISHED, 0, (long)None, 0, 0);
        d.source = 0;
    } else {
        Time when = d.version >= 1 ? (Time)m.data.l[2] : CurrentTime;
        XConvertSelection(g.dpy, A(A_SELECTION), A(A_URILIST), A(A_PROPERTY), d.target, when);
        d.fetching = true;
    }
    return true;
}

} // namespace x11
} // namespace plat
