#include "layout.h"

#include "app/editor.h"
#include "core/settings.h"
#include "ui/panels.h"

#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/trackball.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>

namespace {

// The panel right of the view: its gap to the view, its width, and the distance of the first
// operation button from the view's top (radio buttons and caption above it).
const int PANEL_GAP = 10, PANEL_W = 150, PANEL_OPS_TOP = 77;
// Operation buttons are OP_PITCH pixels apart where the root window is high enough, down to
// OP_MIN_PITCH; each is 8 pixels lower than the pitch.
const int OP_PITCH = 43, OP_MIN_PITCH = 28, OP_SPACE = 8;
// The document's buttons under the view: SHADER_PITCH pixels apart where the view is wide
// enough, down to SHADER_MIN_PITCH; each is 8 pixels narrower than the pitch.
const int SHADER_GAP = 10, SHADER_H = 35, SHADER_PITCH = 138, SHADER_MIN_PITCH = 112, SHADER_SPACE = 8;
// What is kept free between the outermost buttons and the root window's edges.
const int EDGE = 6;

// The pitch of the operation buttons in a column starting at top, ending EDGE pixels above height.
int OperationPitch(int top, int height)
{
    const int fit = (height - EDGE - top + OP_SPACE) / PANEL_OPERATIONS;
    return std::max(OP_MIN_PITCH, std::min(OP_PITCH, fit));
}

// The pitch of the document's buttons in a row under a view `width` pixels wide.
int DocumentPitch(int width)
{
    const int fit = (width + 4 + SHADER_SPACE) / PANEL_DOCUMENT_BUTTONS;
    return std::max(SHADER_MIN_PITCH, std::min(SHADER_PITCH, fit));
}

} // namespace

QRect EditorViewForRootSize(const QRect &startRoot, const QRect &startView, int width, int height)
{
    const int right = startRoot.width - (startView.x + startView.width);
    const int bottom = startRoot.height - (startView.y + startView.height);
    QRect v = startView;
    v.width = std::max(EDITOR_MIN_VIEW, width - startView.x - right);
    v.height = std::max(EDITOR_MIN_VIEW, height - startView.y - bottom);
    return v;
}

EditorLayout EditorLayoutForRootSize(const QRect &startRoot, const QRect &startView, int width, int height)
{
    EditorLayout l;
    const QRect v = EditorViewForRootSize(startRoot, startView, width, height);
    l.view = v;
    const int docPitch = DocumentPitch(v.width);
    for (int i = 0; i < PANEL_DOCUMENT_BUTTONS; i++)
        l.shaderButtons[i] =
            QRect(v.x - 2 + docPitch * i, v.y + v.height + SHADER_GAP, docPitch - SHADER_SPACE, SHADER_H);
    const int px = v.x + v.width + PANEL_GAP;
    for (int i = 0; i < 2; i++)
        l.radios[i] = QRect(px, v.y + 2 + 20 * i, PANEL_W, 20);
    l.caption = QRect(px, v.y + 47, 0, 0);
    const int top = v.y + PANEL_OPS_TOP;
    const int pitch = OperationPitch(top, height);
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        l.operations[j] = QRect(px, top + pitch * j, PANEL_W, pitch - OP_SPACE);
    l.titleBar = QRect(2, 2, std::max(1, width - 4), 0);
    return l;
}

void EditorMinimumRootSize(const QRect &startRoot, const QRect &startView, int &width, int &height)
{
    const int right = std::max(startRoot.width - (startView.x + startView.width), PANEL_GAP + PANEL_W + EDGE);
    const int bottom = std::max(startRoot.height - (startView.y + startView.height), SHADER_GAP + SHADER_H + EDGE);
    // The view is wide enough that the panel right of it clears the buttons under it.
    const int shaderRight = startView.x - 2 + SHADER_MIN_PITCH * PANEL_DOCUMENT_BUTTONS - SHADER_SPACE;
    const int view = std::max(EDITOR_MIN_VIEW, shaderRight + EDGE - PANEL_GAP - startView.x);
    width = startView.x + view + right;
    height = std::max(startView.y + EDITOR_MIN_VIEW + bottom,
                      startView.y + PANEL_OPS_TOP + OP_MIN_PITCH * PANEL_OPERATIONS - OP_SPACE + EDGE);
}

void PlaceWindow(QWindow *w, const QRect &r)
{
    if (!w)
        return;
    if (w->GetX() != r.x || w->GetY() != r.y)
        w->Move(r.x, r.y);
    if (r.width > 0 && r.height > 0 && (w->GetWidth() != r.width || w->GetHeight() != r.height))
        w->Size(r.width, r.height);
}

void EditorFollowRootSize()
{
    LaidOut &laid = editor.laidOut;
    QShell *root = qapp ? qapp->GetShell() : nullptr;
    if (!root)
        return;
    QBC *view = qapp->GetView();
    const int w = root->GetWidth(), h = root->GetHeight();
    if (laid.width == 0) {
        // The settings' rectangles are the reference for the margins, whatever size the window
        // manager gave the root window.
        laid.startRoot = editor.settings.RootRect();
        laid.startView = view ? view->Rect() : editor.settings.ViewRect();
        int minW, minH;
        EditorMinimumRootSize(laid.startRoot, laid.startView, minW, minH);
        if (QXWindow *x = root->GetXWindow())
            x->SetMinimumSize(minW, minH);
    } else if (w == laid.width && h == laid.height) {
        return;
    }
    laid.width = w;
    laid.height = h;

    const EditorLayout l = EditorLayoutForRootSize(laid.startRoot, laid.startView, w, h);
    if (view) {
        PlaceWindow(view, l.view);
        if (QGroup *frame = view->GetFrame())
            PlaceWindow(frame, QRect(l.view.x - 2, l.view.y - 2, l.view.width + 4, l.view.height + 4));
    }
    editor.settings.SetViewRect(l.view);
    editor.camera.vw = editor.camera.vh = l.view.width / 3;
    // The trackball spans the new view and keeps the rotation it holds.
    if (editor.trackball)
        editor.trackball->area.SetSize(l.view.width, l.view.height);
    if (editor.panels)
        editor.panels->Place(l);
    if (QTitleBar *bar = editor.titleBar) {
        PlaceWindow(bar, QRect(l.titleBar.x, l.titleBar.y, l.titleBar.width, bar->GetHeight()));
        if (QButton *close = bar->GetCloseButton())
            PlaceWindow(close, QRect(bar->GetX() + bar->GetWidth() - 18, close->GetY(), 0, 0));
    }
    root->Invalidate(nullptr);
}
