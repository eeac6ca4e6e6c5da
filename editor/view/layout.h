// The editor's windows follow the root window's size. Their places are a function of that size
// alone (and of the start-up rectangles the settings give), so a window shrunk and enlarged
// again looks as it did, and as a fresh start at that size: the 3D view keeps its margins to
// the root window's edges (never smaller than EDITOR_MIN_VIEW pixels a side), the panel of
// operation buttons stands right of it (its buttons closer together when the root window is
// low), the document's buttons under it (narrower under a narrow view), and the title bar spans
// the root window.
#ifndef LACQUER_LAYOUT_H
#define LACQUER_LAYOUT_H

#include "vireo/object.h"

const int EDITOR_MIN_VIEW = 64;
const int PANEL_OPERATIONS = 12;
// The buttons about the document under the view: *Load shader, Save shader, Open..., Recent...,
// Save as....
const int PANEL_DOCUMENT_BUTTONS = 5;

// The rectangles of the editor's windows in root window coordinates. The radio buttons and the
// caption size themselves: only their positions count.
struct EditorLayout
{
    QRect view;
    QRect shaderButtons[PANEL_DOCUMENT_BUTTONS];
    QRect radios[2];
    QRect caption;
    QRect operations[PANEL_OPERATIONS];
    QRect titleBar;
};

// The view rectangle for a root window of the given size, keeping the margins that the start-up
// rectangles (root, view) had.
QRect EditorViewForRootSize(const QRect &startRoot, const QRect &startView, int width, int height);
// Every window's place for a root window of the given size.
EditorLayout EditorLayoutForRootSize(const QRect &startRoot, const QRect &startView, int width, int height);
// The smallest root window that holds the view at its minimum size and every button whole.
void EditorMinimumRootSize(const QRect &startRoot, const QRect &startView, int &width, int &height);

// What the layout keeps from one pass to the next: the size last laid out (0 before the first
// pass) and the start-up rectangles the margins come from.
struct LaidOut
{
    int width = 0, height = 0;
    QRect startRoot, startView;
};

class QWindow;
// Moves a window to the rectangle's place, and sizes it too when the rectangle has a size.
void PlaceWindow(QWindow *w, const QRect &r);

// Lays the windows out again when the root window's size differs from the last one laid out
// (editor.laidOut); cheap when it does not. Called on every pass of the loop and on a resize event. The first
// pass also tells the window manager the root window's minimum size.
void EditorFollowRootSize();

#endif
