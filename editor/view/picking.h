// Picking a surface of the model: which shader draws the pixel under the pointer.
#ifndef LACQUER_PICKING_H
#define LACQUER_PICKING_H

class DShader;
class ViewControl;

// The shader of the render item drawn at (x, y) (view coordinates, y down) in whichever of the
// three model columns holds the point, with the model placed by the view's control as in the last
// frame;
// null over the background, the thumbnails or with nothing loaded. Draws one flat colour per
// render item into the back buffer at that one pixel and reads it back; nothing is presented
// and every GL state it changes is put back.
DShader *PickSurface(int x, int y, int viewW, int viewH, const ViewControl &view);

#endif
