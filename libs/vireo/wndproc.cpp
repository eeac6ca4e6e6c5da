// The window procedure: aims each native message at a window and posts it.
#include "vireo/wndproc.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include <cstring>

namespace {

// The last button press, which a second press of the same button may pair into a double click.
struct ClickState
{
    bool armed;
    int button;
    uint32_t time;
};
ClickState gClick = {false, 0, 0};

WindowManager *Manager()
{
    return QGetWindowManager();
}

// Makes the event's point the target's own: a real window's client coordinates already are.
void AimAt(QEvent &ev, QWindow *target)
{
    if (target && !target->IsRealX()) {
        ev.x -= target->GetX();
        ev.y -= target->GetY();
    }
}

void PostInput(const plat::NativeMsg &m, int type)
{
    QEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.type = type;
    ev.code = m.code;
    WindowManager *wm = Manager();
    bool key = type == EV_KEYPRESS || type == EV_KEYRELEASE;
    if (!key) {
        ev.x = ev.rootX = m.x;
        ev.y = ev.rootY = m.y;
    }
    QWindow *target = nullptr;
    if (wm) {
        if (key) {
            target = wm->GetFocus();
            if (!target)
                target = wm->FindWindowAt(m.window, ev.x, ev.y);
            if (target) {
                ev.x -= target->GetX();
                ev.y -= target->GetY();
            }
        } else {
            target = wm->GetGrab();
            if (!target)
                target = wm->FindWindowAt(m.window, ev.x, ev.y);
            AimAt(ev, target);
        }
    }
    ev.target = target;
    QPostEvent(&ev);

    if (type == EV_MOTION) {
        gClick.armed = false;
    } else if (type == EV_BUTTONPRESS) {
        if (gClick.armed && gClick.button == m.code && m.time - gClick.time < QDOUBLECLICK_MS) {
            ev.type = EV_DOUBLECLICK;
            QPostEvent(&ev);
            gClick.armed = false;
        } else {
            gClick = {true, m.code, m.time};
        }
    }
}

} // namespace

void QWndProcReset()
{
    gClick.armed = false;
}

void QWndProc(const plat::NativeMsg &m)
{
    switch (m.kind) {
    case plat::NMSG_KEYDOWN:
        PostInput(m, EV_KEYPRESS);
        break;
    case plat::NMSG_KEYUP:
        PostInput(m, EV_KEYRELEASE);
        break;
    case plat::NMSG_BUTTONDOWN:
        PostInput(m, EV_BUTTONPRESS);
        break;
    case plat::NMSG_BUTTONUP:
        PostInput(m, EV_BUTTONRELEASE);
        break;
    case plat::NMSG_MOTION:
        PostInput(m, EV_MOTION);
        break;
    case plat::NMSG_WHEEL:
        PostInput(m, EV_WHEEL);
        break;
    case plat::NMSG_PAINT: {
        WindowManager *wm = Manager();
        QWindow *win = wm ? wm->FindRealWindow(m.window) : nullptr;
        if (!win)
            break;
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = EV_EXPOSE;
        ev.width = m.width;
        ev.height = m.height;
        ev.target = win;
        wm->Expose(&ev);
        break;
    }
    case plat::NMSG_RESIZE: {
        // The window takes its new size at once, so that whatever is drawn or picked next uses
        // it; the event tells its handlers and the program.
        WindowManager *wm = Manager();
        QWindow *win = wm ? wm->FindRealWindow(m.window) : nullptr;
        if (!win)
            break;
        win->NativeResized(m.width, m.height);
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = EV_RESIZE;
        ev.width = m.width;
        ev.height = m.height;
        ev.target = win;
        QPostEvent(&ev);
        break;
    }
    case plat::NMSG_DROP: {
        // For the window under the drop point (no grab: the pointer belongs to the other
        // program while it drags).
        if (!m.paths || m.paths->empty())
            break;
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = EV_DROP;
        ev.x = ev.rootX = m.x;
        ev.y = ev.rootY = m.y;
        ev.code = QStoreDrop(*m.paths);
        WindowManager *wm = Manager();
        if (wm) {
            ev.target = wm->FindWindowAt(m.window, m.x, m.y);
            AimAt(ev, ev.target);
        }
        QPostEvent(&ev);
        break;
    }
    case plat::NMSG_CLOSE: {
        // A close of any native window asks to close the application's root window.
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = EV_CLOSE;
        ev.target = qapp ? (QWindow *)qapp->GetShell() : nullptr;
        QPostEvent(&ev);
        break;
    }
    default:
        break;
    }
}
