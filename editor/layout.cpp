#include "layout.h"

#include "editor.h"
#include "settings.h"

#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/event.h"
#include "vireo/trackball.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>

QRect EditorViewForRootSize(const QRect &startRoot, const QRect &startView, int width, int height)
{
    const int right = startRoot.width - (startView.x + startView.width);
    const int bottom = startRoot.height - (startView.y + startView.height);
    QRect v = startView;
    v.width = std::max(EDITOR_MIN_VIEW, width - startView.x - right);
    v.height = std::max(EDITOR_MIN_VIEW, height - startView.y - bottom);
    return v;
}

namespace {

// The size last laid out (0 before the first pass) and the rectangles at start.
int laidW, laidH;
QRect startRoot, startView;

// Moves a soft window of the root window by (dx, dy), keeping its size.
void Shift(QWindow *w, int dx, int dy)
{
    if (dx || dy)
        w->Move(w->GetX() + dx, w->GetY() + dy);
}

bool InTitleBar(QWindow *w)
{
    for (; w; w = w->GetParent())
        if (w == editor.titleBar)
            return true;
    return false;
}

} // namespace

void EditorFollowRootSize()
{
    QShell *root = qapp ? qapp->GetShell() : nullptr;
    QBC *view = qapp ? qapp->GetView() : nullptr;
    WindowManager *wm = QGetWindowManager();
    if (!root || !wm)
        return;
    const int w = root->GetWidth(), h = root->GetHeight();
    if (laidW == 0) {
        // The first pass: the start-up layout is the reference for the margins.
        laidW = w;
        laidH = h;
        startRoot = QRect(0, 0, w, h);
        startView = view ? view->Rect() : EditorViewRect();
        return;
    }
    if (w == laidW && h == laidH)
        return;
    laidW = w;
    laidH = h;

    const QRect old = view ? view->Rect() : EditorViewRect();
    const QRect now = EditorViewForRootSize(startRoot, startView, w, h);
    const int dx = (now.x + now.width) - (old.x + old.width);
    const int dy = (now.y + now.height) - (old.y + old.height);

    // Widgets right of the view follow its right edge, those below it its bottom edge. Soft
    // windows keep window coordinates of the root window, so a panel's inner parts (a list's
    // scroll bar) lie in the same region as the panel and move with it.
    QXWindow *rootX = root->GetXWindow();
    QGroup *frame = view ? view->GetFrame() : nullptr;
    for (int i = 0; i < wm->GetCount(); i++) {
        QWindow *win = wm->GetWindow(i);
        if (!win || win == root || win->IsRealX() || win == frame || win->FindRealX() != rootX ||
            InTitleBar(win))
            continue;
        Shift(win, win->GetX() >= old.x + old.width ? dx : 0, win->GetY() >= old.y + old.height ? dy : 0);
    }

    if (view) {
        view->Size(now.width, now.height);
        if (frame)
            frame->Size(now.width + 4, now.height + 4);
    }
    EditorSetViewRect(now);
    editorCamera.vw = editorCamera.vh = now.width / 3;
    if (editor.trackball) {
        delete editor.trackball;
        editor.trackball = new QTrackball(now.width, now.height, 0, 0);
    }

    if (QTitleBar *bar = editor.titleBar) {
        const int oldRight = bar->GetX() + bar->GetWidth();
        bar->Size(w - 4, bar->GetHeight());
        if (QButton *close = bar->GetCloseButton())
            Shift(close, bar->GetX() + bar->GetWidth() - oldRight, 0);
    }
    root->Invalidate(nullptr);
}
