// Where everything goes on the contact sheet: a title band at the top, then one row per shader
// with its name, a cell showing the model's parts that use it, and one cell per layer with its
// map's name under it. Pure
// arithmetic, so the sizes can be checked without drawing.
#ifndef LACQUER_SHEET_LAYOUT_H
#define LACQUER_SHEET_LAYOUT_H

#include <string>

struct SheetLayout
{
    static const int MAX_SIDE = 65535;       // the most a PNG side may be here
    static const long MAX_PIXELS = 1L << 26; // 256 MB of RGBA at most

    int rows = 0;     // one per shader
    int columns = 0;  // layer cells per row: the most layers of any shader, at least one
    int cell = 0;     // side of the model and layer cells
    int nameW = 0;    // width of the name column
    int gap = 8;      // between cells and around the edges
    int titleH = 0;   // the title band
    int captionH = 0; // the line under each layer cell naming its map
    int width = 0, height = 0;

    // Positions from the sheet's top left corner.
    int RowTop(int row) const { return titleH + row * RowPitch(); }
    int RowPitch() const { return cell + captionH + gap; }
    int NameX() const { return gap; }
    int ModelX() const { return gap + nameW + gap; }
    int LayerX(int layer) const { return ModelX() + cell + gap + layer * (cell + gap); }
};

// The layout for `rows` shaders with at most `maxLayers` layers each, drawn cell by cell
// through a view of viewW x viewH pixels: no cell is larger than the view. False with the reason
// in error when there is nothing to lay out or the sheet would be too large to write.
bool MakeSheetLayout(int rows, int maxLayers, int viewW, int viewH, SheetLayout &out, std::string &error);

#endif
