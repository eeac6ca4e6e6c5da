// The row of layer thumbnails under the three views: where each one is drawn, what it shows, and
// which one a click hits.
#ifndef LACQUER_THUMBNAILS_H
#define LACQUER_THUMBNAILS_H

class DShader;

// Where the thumbnails of a shader with `count` layers go in a view `viewW` pixels wide: at full
// size 150 pixels on a 180-pixel pitch, 105 pixels from the left and bottom edges, all scaled
// down together so that every thumbnail fits the width.
struct ThumbnailLayout
{
    ThumbnailLayout(int count, int viewW);
    float scale;
    // Thumbnail i's centre: x from the view's left edge, y from its bottom edge.
    float CentreX(int i) const { return scale * (105.0f + 180.0f * i); }
    float CentreY() const { return scale * 105.0f; }
    float Half() const { return scale * 75.0f; }
};

// Draws the edited shader's thumbnails in 2D over the whole view: each layer's own picture (a
// cube map unfolded as a cross), the edited one inside a white frame; a layer whose picture could
// not be read carries a warning mark.
void DrawThumbnails(DShader *shader, int editLayer, int viewW, int viewH);
// Draws one layer's picture alone in a square of half side `half` centred at (cx, cy), x from
// the view's left edge and y from its bottom edge; nothing for a layer the shader lacks.
void DrawThumbnailAt(DShader *shader, int layer, float cx, float cy, float half, int viewW, int viewH);
// The thumbnail index at (x, y) in view coordinates (y down), or -1.
int ThumbnailAt(DShader *shader, int x, int y, int viewW, int viewH);

#endif
