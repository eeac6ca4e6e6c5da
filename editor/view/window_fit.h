// The size and place the root window starts with: the one the mod's settings ask for, else the
// one the user left it at, else the largest that the screen's work area holds; never larger than
// the work area, the 3D view then following the root window as when the user resizes it.
#ifndef LACQUER_WINDOW_FIT_H
#define LACQUER_WINDOW_FIT_H

#include "vireo/object.h"

// What a window frame (title bar and borders) is thought to add to the root window's size.
const int FRAME_ALLOWANCE_W = 16, FRAME_ALLOWANCE_H = 40;

struct StartWindow
{
    QRect root; // its place on the screen and its size
    QRect view; // in the root window
};

// root and view: the settings' rectangles, which give the layout's margins when 'asked' (the mod
// has settings, which give the sizes); otherwise a 768x576 view in a 960x668 root window (room for the
// panels) gives them. remembered: the size and place the user left the window at (a width of
// 0 for none), used when the settings ask for no size. work: the screen's work area, frames
// included; null where there is no screen (no bound).
StartWindow FitStartWindow(const QRect &root, const QRect &view, bool asked, const QRect &remembered,
                           const QRect *work);

#endif
