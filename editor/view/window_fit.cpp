#include "window_fit.h"

#include "layout.h"

#include <algorithm>

namespace {

// The layout that gives the margins when the settings ask for none: a view of the sample's shape
// with room for the panel of operations right of it and the shader buttons under it.
constexpr QRect DEFAULT_ROOT(0, 0, 960, 668), DEFAULT_VIEW(16, 32, 768, 576);

} // namespace

StartWindow FitStartWindow(const QRect &root, const QRect &view, bool asked, const QRect &remembered, const QRect *work)
{
    const QRect refRoot = asked ? root : DEFAULT_ROOT, refView = asked ? view : DEFAULT_VIEW;
    const int right = refRoot.width - (refView.x + refView.width);
    const int bottom = refRoot.height - (refView.y + refView.height);
    const int maxW = work ? work->width - FRAME_ALLOWANCE_W : 0, maxH = work ? work->height - FRAME_ALLOWANCE_H : 0;
    int w = refRoot.width, h = refRoot.height;
    if (!asked && remembered.width > 0 && remembered.height > 0) {
        w = remembered.width;
        h = remembered.height;
    } else if (!asked && work) {
        // The largest view of the default's shape (three models side by side over their
        // thumbnails) that fits with its margins.
        const int vw = std::min(maxW - refView.x - right, (maxH - refView.y - bottom) * refView.width / refView.height);
        w = refView.x + std::max(EDITOR_MIN_VIEW, vw) + right;
        h = refView.y + std::max(EDITOR_MIN_VIEW, vw) * refView.height / refView.width + bottom;
    }
    if (work) {
        w = std::min(w, maxW);
        h = std::min(h, maxH);
    }
    StartWindow out;
    out.view = EditorViewForRootSize(refRoot, refView, w, h);
    // The sizes the layout keeps (a view never below its minimum) make the root window's.
    w = std::max(w, out.view.x + out.view.width + right);
    h = std::max(h, out.view.y + out.view.height + bottom);
    out.root = QRect(work ? work->x : 0, work ? work->y : 0, w, h);
    const bool placeFits = work && remembered.width > 0 && remembered.x >= work->x && remembered.y >= work->y &&
                           remembered.x + w <= work->x + work->width && remembered.y + h <= work->y + work->height;
    if (placeFits && !asked) {
        out.root.x = remembered.x;
        out.root.y = remembered.y;
    }
    return out;
}
