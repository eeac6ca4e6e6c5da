/*
 * Queues input and window events in a ring, keeps the paths of recent file drops, and holds the
 * table of windows that events are routed through. QNextEvent pumps the platform until the ring
 * holds an event and hands out the oldest; WindowManager::Dispatch then offers an event to the
 * grab or focus window, the key hooks, the target and its parents until one takes it. Window
 * manager calls such as SetFocus and Expose post to the same ring instead of calling handlers
 * directly. QCreateEventQueue must run first, since posts without a buffer are dropped.
 */
#include "vireo/event.h"

#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include <cstdlib>

// ---- The event queue: a ring of QEVENT_QUEUE_SIZE records ----

namespace {

// Positions wrap with a bit mask instead of a modulo, which is only right for a power of 2: with
// 256 records the mask is 255, and 255 + 1 wraps to 0.
static_assert((QEVENT_QUEUE_SIZE & (QEVENT_QUEUE_SIZE - 1)) == 0, "queue size must be a power of 2");
const int QUEUE_MASK = QEVENT_QUEUE_SIZE - 1;

QEvent *queueBuf = nullptr;
int queueRead = 0;
int queueWrite = 0;
// Kept apart from the two positions because they are equal both when the ring is empty and when it
// is full.
int queueCount = 0;

WindowManager *currentManager = nullptr;

// The range test depends on the numeric order of the EV_ constants: a new type numbered between
// EV_KEYPRESS and EV_MOTION would travel to the parents as well.
bool RoutedUpwards(int type)
{
    return (type >= EV_KEYPRESS && type <= EV_MOTION) || type == EV_DOUBLECLICK || type == EV_NOTIFY ||
           type == EV_DROP;
}

// The paths of the last drops, by number (a drop's number modulo the count is its place).
const int kKeptDrops = 8;
// A number of 0 marks a place not used yet; it matches no event, as stored drops start at 1.
struct KeptDrop
{
    int number = 0;
    std::vector<std::string> paths;
};
KeptDrop keptDrops[kKeptDrops];
int lastDrop = 0;

} // namespace

int QStoreDrop(const std::vector<std::string> &paths)
{
    // Numbers start at 1 and stay positive, so a code of 0 names no drop.
    lastDrop = lastDrop == INT32_MAX ? 1 : lastDrop + 1;
    // Each drop replaces the one eight numbers before it: drop 9 goes to place 1, where drop 1
    // was.
    KeptDrop &k = keptDrops[lastDrop % kKeptDrops];
    k.number = lastDrop;
    k.paths = paths;
    return lastDrop;
}

// The result refers to the kept list itself, so copy it if it must outlast later drops, which
// reuse the place.
const std::vector<std::string> &QDroppedFiles(const QEvent *ev)
{
    static const std::vector<std::string> none;
    if (!ev || ev->type != EV_DROP || ev->code <= 0)
        return none;
    const KeptDrop &k = keptDrops[ev->code % kKeptDrops];
    // The place may hold a newer drop by now. An event with code 1 handled after drop 9 was stored
    // finds number 9 there and gets the empty list, not the wrong files.
    return k.number == ev->code ? k.paths : none;
}

// Calling it again keeps the buffer but throws away the events still queued.
void QCreateEventQueue()
{
    if (!queueBuf) {
        queueBuf = (QEvent *)QCalloc(sizeof(QEvent) * QEVENT_QUEUE_SIZE);
        if (!queueBuf) {
            QError("No memory for Q event buffer\n");
            exit(0);
        }
    }
    queueRead = queueWrite = queueCount = 0;
}

void QDestroyEventQueue()
{
    QFree(queueBuf);
    // With the pointer cleared, later posts do nothing and QNextEvent returns an empty event.
    queueBuf = nullptr;
    queueRead = queueWrite = queueCount = 0;
}

int QEventCount()
{
    return queueCount;
}

// Stores a copy of the event, so the caller may reuse its own, as SetFocus does.
void QPostEvent(const QEvent *ev)
{
    if (!ev || !queueBuf)
        return;
    // When the ring is full the new event is lost and the queued ones stay; character 7 is the
    // terminal bell.
    if (queueCount == QEVENT_QUEUE_SIZE) {
        QMessage("%c", 7);
        return;
    }
    // For a window that compresses motion, at most one motion waits in the queue. It takes the
    // newest position but keeps its place and its other fields: motion to (10, 10), a button
    // press, then motion to (12, 15) leaves the motion to (12, 15) ahead of the press.
    if (ev->type == EV_MOTION && ev->target && ev->target->IsCompressingMotion()) {
        for (int i = 0; i < queueCount; i++) {
            QEvent &q = queueBuf[(queueRead + i) & QUEUE_MASK];
            if (q.type == EV_MOTION && q.target == ev->target) {
                q.x = ev->x;
                q.y = ev->y;
                return;
            }
        }
    }
    queueBuf[queueWrite] = *ev;
    queueWrite = (queueWrite + 1) & QUEUE_MASK;
    queueCount++;
}

// Closes the gaps in place and keeps the order of what remains. The write place never passes the
// read place, as kept is at most i: from expose, key, expose, motion with both exposes dropped,
// the key moves to the first place, the motion to the second, and the count becomes 2.
void QDropExposes(QWindow *const *windows, int n)
{
    if (!queueBuf || !windows || n <= 0)
        return;
    int kept = 0;
    for (int i = 0; i < queueCount; i++) {
        const QEvent &ev = queueBuf[(queueRead + i) & QUEUE_MASK];
        bool drop = false;
        for (int k = 0; k < n && ev.type == EV_EXPOSE && !drop; k++)
            drop = ev.target == windows[k];
        if (!drop)
            queueBuf[(queueRead + kept++) & QUEUE_MASK] = ev;
    }
    queueCount = kept;
    queueWrite = (queueRead + kept) & QUEUE_MASK;
}

void QPumpMessages()
{
    plat::PumpEvents();
}

bool QEventsPending()
{
    QPumpMessages();
    return queueCount > 0;
}

void QNextEvent(QEvent *ev)
{
    if (!ev)
        return;
    // Without storage nothing can ever arrive: hand back an empty event instead of spinning.
    if (!queueBuf) {
        *ev = QEvent();
        return;
    }
    // Blocks until an event arrives; the loop itself does not sleep between pumps.
    while (!QEventsPending()) {
    }
    *ev = queueBuf[queueRead];
    queueRead = (queueRead + 1) & QUEUE_MASK;
    queueCount--;
}

// ---- WindowManager ----

WindowManager *QGetWindowManager()
{
    return currentManager;
}

WindowManager::WindowManager()
    : slots((QWindow **)QCalloc(sizeof(QWindow *) * MAX_WINDOWS)), count(0), capacity(MAX_WINDOWS),
      focus(nullptr), grab(nullptr), bgColor(new QColor(0, 0, 0, 255)), bgImage(nullptr), flags(0)
{
    if (!slots) {
        QError("WindowManager: no memory for the window table");
        // With a capacity of 0 the loops over the table do nothing and AddWindow refuses every
        // window, so the null table is not touched.
        capacity = 0;
    }
    currentManager = this;
}

// Frees the table but not the windows in it, which belong to others.
WindowManager::~WindowManager()
{
    delete bgColor;
    QFree(slots);
    // A manager built later may have taken over as the current one and must stay so.
    if (currentManager == this)
        currentManager = nullptr;
}

bool WindowManager::AddWindow(QWindow *win)
{
    if (!win)
        return false;
    if (count >= capacity) {
        QError("WindowManager: max number of windows reached (%d)", MAX_WINDOWS);
        return false;
    }
    // Takes the lowest free slot, so slot order stops being the order of creation once a window
    // has been removed. Duplicates are not looked for: a window must be added only once.
    for (int i = 0; i < capacity; i++) {
        if (!slots[i]) {
            slots[i] = win;
            count++;
            return true;
        }
    }
    return false;
}

bool WindowManager::RemoveWindow(QWindow *win)
{
    for (int i = 0; win && i < capacity; i++) {
        if (slots[i] == win) {
            // The slot is emptied without moving the others, so loops by slot index that are under
            // way, such as the key hooks in Dispatch, neither skip nor repeat a window.
            slots[i] = nullptr;
            count--;
            // Cleared directly rather than through SetFocus, which would queue a focus event for a
            // window that is going away.
            if (focus == win)
                focus = nullptr;
            if (grab == win)
                grab = nullptr;
            return true;
        }
    }
    QDebug("  RemoveWindow: win %p was NOT found\n", (void *)win);
    return false;
}

// Compares addresses without touching the window, so it can be asked about one that may already be
// destroyed; Dispatch and the destructor of QDialog rely on that.
bool WindowManager::IsRegistered(const QWindow *win) const
{
    if (!win)
        return false;
    for (int i = 0; i < capacity; i++) {
        if (slots[i] == win)
            return true;
    }
    return false;
}

QWindow *WindowManager::GetWindow(int n) const
{
    if (n < 0)
        return nullptr;
    for (int i = 0; i < capacity; i++) {
        // Only occupied slots count n down. With A, an empty slot and B, number 1 is B, so the
        // numbers shift when a window is removed.
        if (slots[i] && n-- == 0)
            return slots[i];
    }
    return nullptr;
}

// The focus changes at once, but the windows hear of it only when the queued events are
// dispatched, the loser first. Null leaves no window focused.
bool WindowManager::SetFocus(QWindow *win)
{
    if (win == focus)
        return true;
    QEvent ev = {};
    if (focus) {
        ev.type = EV_FOCUSOUT;
        ev.target = focus;
        QPostEvent(&ev);
    }
    focus = win;
    if (win) {
        ev.type = EV_FOCUSIN;
        ev.target = win;
        QPostEvent(&ev);
    }
    return true;
}

// A negative tab index keeps a window out of the tab order.
bool WindowManager::TakesFocus(const QWindow *win) const
{
    return win && win->IsEnabled() && win->GetTabIndex() >= 0;
}

// In the four searches below a later window replaces the best one only when strictly better,
// so on equal tab indices the first in slot order wins.

void WindowManager::FocusFirst()
{
    QWindow *best = nullptr;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (TakesFocus(w) && (!best || w->GetTabIndex() < best->GetTabIndex()))
            best = w;
    }
    if (best)
        SetFocus(best);
}

void WindowManager::FocusLast()
{
    QWindow *best = nullptr;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (TakesFocus(w) && (!best || w->GetTabIndex() > best->GetTabIndex()))
            best = w;
    }
    if (best)
        SetFocus(best);
}

// Picks the smallest tab index strictly above the current one and wraps to the first when there is
// none: with 1, 3 and 5, focus on 3 goes to 5 and from 5 back to 1. Without a focus the search
// starts from -1, so index 0 can be found.
void WindowManager::FocusNext()
{
    int a = focus ? focus->GetTabIndex() : -1;
    QWindow *best = nullptr;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (TakesFocus(w) && w->GetTabIndex() > a && (!best || w->GetTabIndex() < best->GetTabIndex()))
            best = w;
    }
    if (best)
        SetFocus(best);
    else
        FocusFirst();
}

void WindowManager::FocusPrev()
{
    // Without a focus nothing lies below -1, so the search falls through to FocusLast.
    int a = focus ? focus->GetTabIndex() : -1;
    QWindow *best = nullptr;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (TakesFocus(w) && w->GetTabIndex() < a && (!best || w->GetTabIndex() > best->GetTabIndex()))
            best = w;
    }
    if (best)
        SetFocus(best);
    else
        FocusLast();
}

// Disabled windows count here, unlike in the focus searches; -1 means no window has a tab index of
// 0 or more.
int WindowManager::MaxTabIndex() const
{
    int best = -1;
    for (int i = 0; i < capacity; i++) {
        if (slots[i] && slots[i]->GetTabIndex() > best)
            best = slots[i]->GetTabIndex();
    }
    return best;
}

void WindowManager::SetGrab(QWindow *win)
{
    grab = win;
}

void WindowManager::ReleaseGrab()
{
    grab = nullptr;
}

// The smallest window under the point wins, so a 100 x 35 button is found before the 800 x 600
// shell around it. On equal areas the earlier slot wins.
QWindow *WindowManager::FindWindowAt(uintptr_t handle, int x, int y) const
{
    QWindow *best = nullptr;
    int64_t bestArea = 0;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (!w || !w->IsEnabled())
            continue;
        QXWindow *xw = w->FindRealX();
        if (!xw || xw->GetHandle() != handle)
            continue;
        QRect r;
        w->GetRect(r);
        // The point is relative to the native window, so that window's own rectangle has to start
        // at (0, 0) whatever its position.
        if (w->IsRealX())
            r.SetPos(0, 0);
        if (!r.Contains(x, y))
            continue;
        if (!best || r.Area() < bestArea) {
            best = w;
            bestArea = r.Area();
        }
    }
    return best;
}

QWindow *WindowManager::FindRealWindow(uintptr_t handle) const
{
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (w && w->IsRealX() && w->GetXWindow() && w->GetXWindow()->GetHandle() == handle)
            return w;
    }
    return nullptr;
}

bool WindowManager::Dispatch(QEvent *ev)
{
    // The target may have been destroyed while the event waited in the queue, so it is checked by
    // address before anything uses it.
    if (!ev || !ev->target || !IsRegistered(ev->target))
        return false;
    int type = ev->type;
    // A disabled window (one under a modal dialog) gets no keys, focus or not.
    QWindow *keyFocus = nullptr;
    if (type == EV_KEYPRESS || type == EV_KEYRELEASE) {
        keyFocus = focus && focus->IsEnabled() ? focus : nullptr;
        if (keyFocus && keyFocus->ProcessEvent(ev))
            return true;
    } else if (type == EV_BUTTONPRESS || type == EV_BUTTONRELEASE || type == EV_MOTION) {
        if (grab && grab->ProcessEvent(ev))
            return true;
    }
    // A handler above may have destroyed the target.
    if (!IsRegistered(ev->target))
        return false;
    // Each window sees one key press once: the focus window is not offered it again as a hook,
    // and neither is offered it again on the way up from the target (a button with the pass-key
    // flag would otherwise click once per step).
    bool keyHooked = type == EV_KEYPRESS;
    auto alreadyOffered = [&](QWindow *w) {
        return w == keyFocus || (keyHooked && w->IsEnabled() && (w->GetEventMask() & EVM_KEYHOOK));
    };
    if (keyHooked) {
        // Each slot is read again on every pass, so a window removed by an earlier hook is not
        // called.
        for (int i = 0; i < capacity; i++) {
            QWindow *w = slots[i];
            if (w && w != keyFocus && w->IsEnabled() && (w->GetEventMask() & EVM_KEYHOOK) &&
                w->KeyPress(ev->code, ev->x, ev->y))
                return true;
        }
    }
    // The target, then its parents for the event types that travel upwards. A parent gets the
    // child's coordinates unchanged. A window that destroyed itself in its handler is not
    // touched again (its parent is no longer known), and neither is a target a hook destroyed.
    if (type == EV_KEYPRESS && !IsRegistered(ev->target))
        return false;
    for (QWindow *w = ev->target; w; w = w->GetParent()) {
        // A disabled window stops the climb, and its parents get nothing either. Exposes still
        // pass, so windows under a dialog keep repainting.
        if (type != EV_EXPOSE && !w->IsEnabled())
            return false;
        if (alreadyOffered(w)) {
            if (!RoutedUpwards(type))
                return false;
            continue;
        }
        // Noted beforehand so that a parent that was never registered is not mistaken for one
        // destroyed by its handler.
        bool wasRegistered = IsRegistered(w);
        if (w->ProcessEvent(ev))
            return true;
        if (!RoutedUpwards(type) || (wasRegistered && !IsRegistered(w)))
            return false;
    }
    return false;
}

void WindowManager::Post(QEvent *ev)
{
    QPostEvent(ev);
}

// Turns one expose of a native window into one for that window and one for each window drawn in it
// that the area touches. The native window is queued first, so its painting does not cover the
// others.
void WindowManager::Expose(QEvent *ev)
{
    if (!ev || !ev->target)
        return;
    QWindow *real = ev->target;
    QRect area(ev->x, ev->y, ev->width, ev->height);
    QXWindow *xw = real->GetXWindow();

    // An expose of the whole native window repaints it and every window drawn in it, in that
    // order, so the exposes of those windows still queued would only paint twice.
    if (xw && area.x <= 0 && area.y <= 0 && area.x + area.width >= real->GetWidth() &&
        area.y + area.height >= real->GetHeight()) {
        // One place more than the table holds, because real goes in first and might not be
        // registered itself.
        QWindow *covered[MAX_WINDOWS + 1];
        int n = 0;
        covered[n++] = real;
        for (int i = 0; i < capacity && n <= MAX_WINDOWS; i++)
            if (slots[i] && slots[i] != real && !slots[i]->IsRealX() && slots[i]->FindRealX() == xw)
                covered[n++] = slots[i];
        QDropExposes(covered, n);
    }

    QEvent out = {};
    out.type = EV_EXPOSE;
    out.x = area.x;
    out.y = area.y;
    out.width = area.width;
    out.height = area.height;
    out.code = ev->code;
    out.target = real;
    QPostEvent(&out);

    if (!xw)
        return;
    for (int i = 0; i < capacity; i++) {
        QWindow *w = slots[i];
        if (!w || w->IsRealX() || w->FindRealX() != xw)
            continue;
        QRect r;
        w->GetRect(r);
        // Only the overlap is repainted: an area of 100 x 100 at (0, 0) and a 50 x 50 window at
        // (80, 90) give (80, 90) with size 20 x 10. The position is not made relative to the
        // window.
        r.Clip(area);
        if (r.IsEmpty())
            continue;
        // A fresh event keeps the code meant for the native window from reaching the others.
        out = QEvent();
        out.type = EV_EXPOSE;
        out.x = r.x;
        out.y = r.y;
        out.width = r.width;
        out.height = r.height;
        out.target = w;
        QPostEvent(&out);
    }
}

void WindowManager::PaintBackground(QWindow *win, const QRect *rect)
{
    if (!win)
        return;
    QCanvas *cv = win->GetCanvas();
    if (!cv)
        return;
    // A null rect stands for the whole window, in its own coordinates from (0, 0).
    QRect r = rect ? *rect : QRect(0, 0, win->GetWidth(), win->GetHeight());
    cv->Select();
    cv->SetColor(PX_GREY);
    cv->FillRect(r);
}

void WindowManager::SetBackgroundColor(const QColor *c)
{
    // The components are copied, so the caller keeps its colour object; its alpha is ignored and
    // the background stays opaque.
    if (c)
        bgColor->Set(c->GetRed(), c->GetGreen(), c->GetBlue(), 255);
}
