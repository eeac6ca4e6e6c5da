#include "sheet_layout.h"

#include <algorithm>

namespace {

// Full-size cells: 160-pixel squares show a texture's detail and a part's shape, and eight
// layers still make a sheet under 1800 pixels wide. The name column holds about 24 characters
// of the editor's font.
const int CELL = 160;
const int NAME_W = 240;
const int TITLE_H = 36;
const int CAPTION_H = 22;

} // namespace

bool MakeSheetLayout(int rows, int maxLayers, int viewW, int viewH, SheetLayout &out, std::string &error)
{
    out = SheetLayout();
    if (rows <= 0) {
        error = "no shaders to show";
        return false;
    }
    // Every cell, the name and title cells included, is drawn inside the view and read back.
    if (viewW < 32 || viewH < 32) {
        error = "the 3D view is too small to draw the sheet's cells (" + std::to_string(viewW) + "x" +
                std::to_string(viewH) + ")";
        return false;
    }
    out.rows = rows;
    out.columns = std::max(1, maxLayers);
    out.cell = std::min(CELL, std::min(viewW, viewH));
    out.nameW = std::min(NAME_W, viewW);
    out.titleH = std::min(TITLE_H, viewH);
    out.captionH = CAPTION_H;
    const long w = (long)out.LayerX(out.columns);
    const long h = (long)out.titleH + (long)rows * out.RowPitch();
    if (w > SheetLayout::MAX_SIDE || h > SheetLayout::MAX_SIDE || w * h > SheetLayout::MAX_PIXELS) {
        error = std::to_string(rows) + " shaders with up to " + std::to_string(out.columns) +
                " layers make a sheet too large for one picture (" + std::to_string(w) + "x" + std::to_string(h) +
                " pixels)";
        return false;
    }
    out.width = (int)w;
    out.height = (int)h;
    return true;
}
