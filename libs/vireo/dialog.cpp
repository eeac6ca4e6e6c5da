// Modal dialog windows: every other window is disabled while one exists.
#include "vireo/dialog.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/widgets.h"
#include "vireo/widgets_internal.h"
#include "vireo/info.h"

#include <algorithm>

QDialog::QDialog(QWindow *parent, const QRect &r, const char *title)
    : QShell(parent, r.x, r.y, r.width, r.height), prevFocus(nullptr), titleBar(nullptr), modalResult(MODAL_RUNNING)
{
    // The focus has to be read before SetFocus(this) below replaces it, or the destructor would
    // have nothing to give back.
    if (WindowManager *wm = WM()) {
        prevFocus = wm->GetFocus();
        for (int i = 0; i < wm->GetCount(); i++)
            if (QWindow *w = wm->GetWindow(i))
                w->SetEnabled(false);
    }
    CompressMotion();
    Create();
    titleBar = new QTitleBar(this, title);
    SetEventMask(39);
    // The keys belong to the dialog while it is open; the destructor gives the focus back.
    if (WindowManager *wm = WM())
        wm->SetFocus(this);
}

QDialog::~QDialog()
{
    WindowManager *wm = WM();
    if (wm) {
        for (int i = 0; i < wm->GetCount(); i++) {
            QWindow *w = wm->GetWindow(i);
            if (w && w != this)
                w->SetEnabled(true);
        }
    }
    // Freed in the destructor body, while the dialog it was built on still exists.
    delete titleBar;
    titleBar = nullptr;
    // The window that had the focus may have gone while the dialog was open.
    if (wm && (!prevFocus || wm->IsRegistered(prevFocus)))
        wm->SetFocus(prevFocus);
}

bool QDialog::Expose(int x, int y, int width, int height)
{
    QShell::Expose(x, y, width, height);
    Paint(nullptr);
    return true;
}

int QDialog::Run()
{
    return 0;
}

namespace {

// The dialog whose modal loop runs innermost, if any.
QDialog *innermostModal;

// Installed by RunModal as the application's event procedure. It answers true even when the
// dialog's ProcessEvent refused the event.
bool ToModalDialog(QEvent *event)
{
    if (innermostModal)
        innermostModal->ProcessEvent(event);
    return true;
}

} // namespace

// The previous event procedure and the previous innermost dialog are kept in locals, so nested
// calls unwind like a stack: when dialog A opens B, B's call remembers A and hands the events back
// to it on return.
int QDialog::RunModal(int withoutApp)
{
    QApp *app = qapp;
    if (!app)
        return withoutApp;
    QEventProc old = app->GetEventProc();
    QDialog *outer = innermostModal;
    innermostModal = this;
    app->SetEventProc(ToModalDialog);
    // Set afresh on each run, so a dialog can be run again; a result given before this point is
    // lost.
    modalResult = MODAL_RUNNING;
    // EndModal only stores the result. The loop sees it once RunOnce has returned, so the handler
    // that ended the dialog still runs to its end, and an outer dialog ended meanwhile returns
    // only after the inner one.
    while (modalResult == MODAL_RUNNING) {
        if (app->RunOnce() == RUN_IDLE)
            QSleep(1); // nothing to do while the windows under it are disabled: let the machine rest
    }
    // Both must be put back before returning: the caller may delete the dialog next, as
    // QShowMessage does, and innermostModal would point at freed memory.
    app->SetEventProc(old);
    innermostModal = outer;
    return modalResult;
}

QRect QDialog::FitInside(const QRect &wanted, int pw, int ph)
{
    QRect r = wanted;
    // The size is cut first because the position limits depend on it. A 500 x 200 dialog wanted at
    // (400, -30) in an 800 x 600 parent keeps its size and lands at (300, 0); one 1000 wide
    // becomes 800 wide at x 0.
    r.width = std::min(r.width, std::max(pw, 0));
    r.height = std::min(r.height, std::max(ph, 0));
    r.x = std::max(0, std::min(r.x, pw - r.width));
    r.y = std::max(0, std::min(r.y, ph - r.height));
    return r;
}

// ---- QMessageDialog ----

namespace {

const int MSG_MARGIN = 20;
const int MSG_BUTTON_W = 100, MSG_BUTTON_H = 35;

// The rectangle of a message box for the text, centred on the parent.
QRect MessageRect(QWindow *parent, const char *text)
{
    QFont *f = DefaultFont();
    int lines = 1, widest = 0;
    const char *start = text ? text : "";
    // The terminating 0 ends a line just as a newline does, so the last line is measured too and
    // an empty text counts as one line of width 0.
    for (const char *p = start;; p++) {
        if (*p == '\n' || *p == 0) {
            if (f)
                widest = std::max(widest, f->GetWidth(start, (int)(p - start)));
            if (*p == 0)
                break;
            lines++;
            start = p + 1;
        }
    }
    const int fh = FontHeight(f);
    // With a font height of 16 and two lines, the widest 300, the box is 340 wide and 20 + 20 + 32
    // + 20 + 35 + 10 = 137 high. The constructor of QMessageDialog places the label and button by
    // the same sums, so change them together.
    const int w = std::max(240, widest + 2 * MSG_MARGIN);
    const int h = (fh + 4) + MSG_MARGIN + lines * fh + MSG_MARGIN + MSG_BUTTON_H + 10;
    const int pw = parent ? parent->GetWidth() : w, ph = parent ? parent->GetHeight() : h;
    return QDialog::FitInside(QRect((pw - w) / 2, (ph - h) / 2, w, h), pw, ph);
}

} // namespace

QMessageDialog::QMessageDialog(QWindow *parent, const char *title, const char *text)
    : QDialog(parent, MessageRect(parent, text), title), textLabel(nullptr), okButton(nullptr)
{
    const int fh = FontHeight(DefaultFont());
    textLabel = new QLabel(this, QRect(MSG_MARGIN, fh + 4 + MSG_MARGIN, 0, 0), text ? text : "");
    // Placed from the bottom edge of the rectangle FitInside left, so a box cut to its parent
    // keeps the button inside. In the 340 x 137 box it sits at (120, 92).
    okButton = new QButton(this, QRect((rect.width - MSG_BUTTON_W) / 2, rect.height - MSG_BUTTON_H - 10,
                                       MSG_BUTTON_W, MSG_BUTTON_H),
                           "OK");
}

QMessageDialog::~QMessageDialog()
{
    delete okButton;
    delete textLabel;
}

bool QMessageDialog::ProcessEvent(QEvent *event)
{
    if (!event)
        return false;
    if ((event->type == EV_NOTIFY && event->target == okButton) || event->type == EV_CLOSE ||
        (event->type == EV_KEYPRESS && (event->code == QKEY_RETURN || event->code == QKEY_ESCAPE))) {
        // Each way of closing gives the same result, 1, which only has to differ from
        // MODAL_RUNNING.
        EndModal(1);
        return true;
    }
    return QDialog::ProcessEvent(event);
}

int QMessageDialog::Run()
{
    return RunModal(0);
}

void QShowMessage(QWindow *parent, const char *title, const char *text)
{
    if (!parent && qapp)
        parent = qapp->GetShell();
    if (!parent)
        return;
    QMessageDialog *dlg = new QMessageDialog(parent, title, text);
    // Returns only when the box has been answered and its loop has unwound, so it can be deleted
    // right after.
    dlg->Run();
    delete dlg;
    // The windows under the box repaint what it covered.
    parent->Invalidate(nullptr);
}
