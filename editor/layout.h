// The editor's windows follow the root window's size: the 3D view keeps its margins to the
// root window's edges (never smaller than EDITOR_MIN_VIEW pixels a side), the widgets right of
// the view keep their distance to its right edge and those below it to its bottom edge, and the
// title bar spans the root window.
#ifndef LACQUER_LAYOUT_H
#define LACQUER_LAYOUT_H

#include "vireo/object.h"

const int EDITOR_MIN_VIEW = 64;

// The view rectangle for a root window of the given size, keeping the margins that the start-up
// rectangles (root, view) had.
QRect EditorViewForRootSize(const QRect &startRoot, const QRect &startView, int width, int height);

// Lays the windows out again when the root window's size differs from the last one laid out;
// cheap when it does not. Called on every pass of the loop and on a resize event.
void EditorFollowRootSize();

#endif
