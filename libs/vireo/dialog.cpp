// Modal dialog windows: every other window is disabled while one exists.
#include "vireo/dialog.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/widgets.h"
#include "vireo/widgets_internal.h"

#include <algorithm>

QDialog::QDialog(QWindow *parent, const QRect &r, const char *title)
    : QShell(parent, r.x, r.y, r.width, r.height), prevFocus(nullptr), titleBar(nullptr)
{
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

QRect QDialog::FitInside(const QRect &wanted, int pw, int ph)
{
    QRect r = wanted;
    r.width = std::min(r.width, std::max(pw, 0));
    r.height = std::min(r.height, std::max(ph, 0));
    r.x = std::max(0, std::min(r.x, pw - r.width));
    r.y = std::max(0, std::min(r.y, ph - r.height));
    return r;
}
