/*
 * Provides the base behaviour of a window tree in which a real window has a native window of its
 * own and a soft window draws inside its nearest real ancestor. Preferences are collected as flags
 * and take effect in Create(), which also registers the window with the manager that most other
 * methods consult. Repainting runs through events: Invalidate() issues an expose event,
 * ProcessEvent() hands it to Expose(), and that calls Paint(). Input takes the same route to
 * handlers that mostly decline by returning false. Notify() carries results outward, to the event
 * target or the queue.
 */
#include "vireo/window.h"

#include "vireo/app.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/log.h"
#include "vireo/xwindow.h"

QWindow::QWindow(QWindow *p, int x, int y, int width, int height)
    : rect(x, y, width, height), xwindow(nullptr), parent(p), eventTarget(nullptr), flags(0),
      eventMask(0), tabIndex(-1), spare(0)
{
    // A child's canvas is built from its parent's. Create() gives a real window a new canvas, so a
    // real parent should be created before its children are constructed.
    if (p && p->GetCanvas()) {
        canvas = new QCanvas(p->GetCanvas());
        canvas->SetOrigin(x, y);
    } else {
        canvas = new QCanvas(this);
    }
}

QWindow::~QWindow()
{
    // The manager may already be gone when widgets outlive the application object; a window
    // that never got registered has nothing to remove.
    WindowManager *wm = QGetWindowManager();
    // Unregistering comes first, while canvas and native window still exist. Child windows are not
    // deleted here; whoever made them does that.
    if (wm && wm->IsRegistered(this))
        wm->RemoveWindow(this);
    delete canvas;
    canvas = nullptr;
    delete xwindow;
    xwindow = nullptr;
}

bool QWindow::Create()
{
    // A second Create would register the window twice and, for a real window, leak its
    // native window.
    if (IsCreated())
        return true;
    if (flags & QWF_REAL) {
        // Null for a window without a real ancestor.
        QXWindow *parentX = parent ? parent->FindRealX() : nullptr;
        xwindow = new QXWindow(parentX, rect.x, rect.y, rect.width, rect.height);
        if (flags & QWF_PREFWM)
            xwindow->PrefWM(true);
        if (flags & QWF_PREFFULLSCREEN)
            xwindow->PrefFullScreen(true);
        if (flags & QWF_PREFACCUM)
            xwindow->PrefAccum(true);
        xwindow->Create();
        // The canvas from the constructor predates the native window and its GL context, so it is
        // replaced by one bound to that context.
        delete canvas;
        canvas = new QCanvas(this);
        canvas->SetGLContext(xwindow->GetGLContext());
        canvas->SetDrawBuffer(0);
    } else if (!FindRealX()) {
        QError("QWindow::Create() without a parent real X window");
        return false;
    }
    // Set before AddWindow(), so the window already counts as created while it is being
    // registered, and taken back if that fails.
    flags |= QWF_CREATED;
    WindowManager *wm = QGetWindowManager();
    if (!wm || !wm->AddWindow(this)) {
        flags &= ~QWF_CREATED;
        return false;
    }
    return true;
}

void QWindow::Destroy()
{
    // Soft windows have nothing to close. The QXWindow object lives on until the destructor.
    if (xwindow)
        xwindow->Destroy();
}

void QWindow::Paint(QRect *)
{
}

bool QWindow::ProcessEvent(QEvent *ev)
{
    if (!ev)
        return false;
    // Repaints, resizes, focus and crossing events concern their target alone: one that reaches
    // another window (a parent, or an event callback passing everything on) is not that
    // window's own, so a child's repaint never clears its parent.
    switch (ev->type) {
    case EV_EXPOSE:
    case EV_RESIZE:
    case EV_FOCUSIN:
    case EV_FOCUSOUT:
    case EV_ENTER:
    case EV_LEAVE:
        // An event without a target is accepted as this window's own.
        if (ev->target && ev->target != this)
            return false;
        break;
    default:
        break;
    }
    switch (ev->type) {
    case EV_KEYPRESS: return KeyPress(ev->code, ev->x, ev->y);
    case EV_KEYRELEASE: return KeyRelease(ev->code, ev->x, ev->y);
    case EV_BUTTONPRESS: return ButtonPress(ev->code, ev->x, ev->y);
    case EV_BUTTONRELEASE: return ButtonRelease(ev->code, ev->x, ev->y);
    case EV_MOTION: return Motion(ev->x, ev->y);
    case EV_ENTER: return Enter();
    case EV_LEAVE: return Leave();
    case EV_EXPOSE: return Expose(ev->x, ev->y, ev->width, ev->height);
    case EV_RESIZE: return Resize(ev->width, ev->height);
    case EV_FOCUSIN: return FocusIn();
    case EV_FOCUSOUT: return FocusOut();
    case EV_DROP: return Drop(ev->x, ev->y, QDroppedFiles(ev));
    default: return false;
    }
}

bool QWindow::ButtonPress(int, int, int)
{
    return false;
}

bool QWindow::Drop(int, int, const std::vector<std::string> &)
{
    return false;
}

bool QWindow::ButtonRelease(int, int, int)
{
    return false;
}

bool QWindow::KeyPress(int key, int, int)
{
    WindowManager *wm = QGetWindowManager();
    // Without a manager, or when it does not allow cycling, Tab is left unhandled like any other
    // key.
    if (!wm || !wm->CanCycleFocus())
        return false;
    if (key == QKEY_TAB) {
        wm->FocusNext();
        return true;
    }
    // Modifiers are part of the key code, so Shift+Tab is a different value from plain Tab.
    if (key == (QMOD_SHIFT | QKEY_TAB)) {
        wm->FocusPrev();
        return true;
    }
    return false;
}

bool QWindow::KeyRelease(int, int, int)
{
    return false;
}

bool QWindow::Motion(int, int)
{
    return false;
}

bool QWindow::Expose(int, int, int, int)
{
    // The exposed area is ignored; the whole window is painted.
    Paint(nullptr);
    return true;
}

bool QWindow::Resize(int, int)
{
    return false;
}

bool QWindow::FocusIn()
{
    // Some widgets look different with the focus, such as the dotted frame of QButton.
    Invalidate(nullptr);
    return false;
}

bool QWindow::FocusOut()
{
    Invalidate(nullptr);
    return false;
}

bool QWindow::Enter()
{
    if (QXWindow *xw = FindRealX())
        xw->FocusKeys(0);
    return true;
}

bool QWindow::Leave()
{
    return true;
}

// Create() reads this flag once. Setting it later would claim a native window that was never made,
// so the call is refused with a warning.
void QWindow::MakeRealX()
{
    if (IsCreated()) {
        QWarn("QWindow:MakeRealX() called after window was created");
        return;
    }
    flags |= QWF_REAL;
}

void QWindow::MakeSoftWindow()
{
    if (IsCreated()) {
        QWarn("QWindow:MakeSoftWindow() called after window was created");
        return;
    }
    flags &= ~QWF_REAL;
}

// Like the other preferences, this matters just for a real window; Create() does not read it for a
// soft one.
void QWindow::PrefAccum(bool on)
{
    if (IsCreated()) {
        QWarn("QWindow:PrefAccum() called after window was created");
        return;
    }
    if (on)
        flags |= QWF_PREFACCUM;
    else
        flags &= ~QWF_PREFACCUM;
}

void QWindow::PrefWM(bool on)
{
    if (IsCreated()) {
        QWarn("QWindow:PrefWM() called after window was created");
        return;
    }
    if (on)
        flags |= QWF_PREFWM;
    else
        flags &= ~QWF_PREFWM;
}

void QWindow::PrefFullScreen()
{
    if (IsCreated()) {
        QWarn("QWindow:PrefFullScreen() called after window was created");
        return;
    }
    flags |= QWF_PREFFULLSCREEN;
}

bool QWindow::HasFocus() const
{
    WindowManager *wm = QGetWindowManager();
    return wm && wm->GetFocus() == this;
}

void QWindow::SetEnabled(bool on)
{
    if (on)
        flags &= ~QWF_DISABLED;
    else
        flags |= QWF_DISABLED;
}

// Moves this window alone; children keep their own positions. A created real window leaves its
// canvas origin untouched, as its canvas belongs to the native window that moves.
bool QWindow::Move(int x, int y)
{
    if (!IsCreated()) {
        rect.SetPos(x, y);
        if (canvas)
            canvas->SetOrigin(x, y);
    } else if (IsRealX()) {
        if (xwindow)
            xwindow->Move(x, y);
        rect.SetPos(x, y);
    } else {
        // Repaint the area left behind through the parent, then the new area.
        QRect old = rect;
        if (parent)
            parent->Invalidate(&old);
        rect.SetPos(x, y);
        if (canvas)
            canvas->SetOrigin(x, y);
        Invalidate(nullptr);
    }
    return true;
}

bool QWindow::Size(int width, int height)
{
    if (!IsCreated()) {
        rect.SetSize(width, height);
    } else if (IsRealX()) {
        if (xwindow)
            xwindow->Size(width, height);
        rect.SetSize(width, height);
    } else {
        // The old area is repainted by the parent because a smaller window uncovers part of it:
        // going from 100 to 60 wide exposes a strip of 40 pixels.
        QRect old = rect;
        if (parent)
            parent->Invalidate(&old);
        rect.SetSize(width, height);
        Invalidate(nullptr);
    }
    return true;
}

// Records a size the native window already has. Going through Size() would request that resize
// again. Zero or negative sizes are ignored.
void QWindow::NativeResized(int width, int height)
{
    if (!IsRealX() || width <= 0 || height <= 0)
        return;
    rect.SetSize(width, height);
    if (xwindow)
        xwindow->Resized(width, height);
}

// Requests a repaint by event and does not call Paint() itself. Null means the whole window,
// starting at (0, 0). A real window's request goes through the manager and is dropped if there is
// none.
void QWindow::Invalidate(const QRect *area)
{
    QEvent ev = {};
    ev.type = EV_EXPOSE;
    if (area) {
        ev.x = area->x;
        ev.y = area->y;
        ev.width = area->width;
        ev.height = area->height;
    } else {
        ev.width = rect.width;
        ev.height = rect.height;
    }
    ev.target = this;
    if (IsRealX()) {
        if (WindowManager *wm = QGetWindowManager())
            wm->Expose(&ev);
    } else {
        QPostEvent(&ev);
    }
}

void QWindow::ClearBackground()
{
    QRect r(0, 0, rect.width, rect.height);
    if (WindowManager *wm = QGetWindowManager())
        wm->PaintBackground(this, &r);
}

void QWindow::SetTabIndex(int index)
{
    if (index == -2) {
        WindowManager *wm = QGetWindowManager();
        // With a highest index of 3 the window gets 4; without a manager it gets 0. Other values
        // are stored unchecked, duplicates included.
        index = (wm ? wm->MaxTabIndex() : -1) + 1;
    }
    tabIndex = index;
}

void QWindow::Notify(QEvent *ev)
{
    if (!ev)
        return;
    if (eventTarget) {
        // Runs the target's handler before returning and may alter the event, as QTitleBar does.
        // The handler's result is discarded.
        eventTarget->ProcessEvent(ev);
        return;
    }
    if (WindowManager *wm = QGetWindowManager())
        wm->Post(ev);
    else
        QPostEvent(ev);
}

// The search starts with the window itself and stops at the first real one. If that has not been
// created yet the result is null, even if a real window exists further up.
QXWindow *QWindow::FindRealX() const
{
    for (const QWindow *w = this; w; w = w->parent) {
        if (w->IsRealX())
            return w->xwindow;
    }
    return nullptr;
}
