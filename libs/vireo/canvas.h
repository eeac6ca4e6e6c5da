// QCanvas: the 2D drawing surface every drawable owns. All drawing goes to OpenGL through the
// canvas's context; coordinates are window coordinates (origin top left, y down) that the canvas
// turns into OpenGL's bottom-up coordinates with its drawable's height.
#ifndef VIREO_CANVAS_H
#define VIREO_CANVAS_H

#include "vireo/bitmap.h"
#include "vireo/object.h"

class QGLContext;
class QFont;
class QBlitQueue;

// Colour codes of the canvas palette.
enum
{
    PX_WHITE = 0,
    PX_BLACK = 1,
    PX_LIGHTGREY = 2,
    PX_GREY = 3,
    PX_DARKGREY = 4,
    PX_RED = 5,
};

// Flag bits of QCanvas.
enum
{
    QCF_QUEUEBLITS = 8,  // pixel blits go into the blit queue instead of being drawn at once
    QCF_3D = 0x40,       // the canvas is in 3D mode (Begin3D/End3D)
};

// Lines TextML keeps; further lines are dropped with a warning.
const int QCANVAS_TEXTML_LINES = 29;
// Characters TextML accepts (its text must be shorter).
const int QCANVAS_TEXTML_BUFFER = 1024;

class QCanvas : public QObject
{
public:
    // Bound to a drawable: back buffer, no font, origin (0, 0), no context, white, blend mode 0.
    explicit QCanvas(QDrawable *drawable);
    // A child canvas: the parent's drawable, context, font, colour and buffer choice (applied at
    // once), origin (0, 0).
    explicit QCanvas(QCanvas *parent);
    ~QCanvas() override;
    const char *ClassName() const override { return "canvas"; }

    QDrawable *GetDrawable() const { return drawable; }
    void SetGLContext(QGLContext *context) { glContext = context; }
    QGLContext *GetGLContext() const { return glContext; }
    // Makes the canvas's context current; every drawing operation selects first.
    void Select();
    // 0 draws into the front buffer, anything else into the back buffer.
    void SetDrawBuffer(int n);
    int GetDrawBuffer() const { return drawBuffer; }

    void SetOrigin(int x, int y)
    {
        originX = x;
        originY = y;
    }
    int GetOriginX() const { return originX; }
    int GetOriginY() const { return originY; }

    void SetFont(QFont *f) { font = f; }
    QFont *GetFont() const { return font; }

    int GetFlags() const { return flags; }
    void SetFlags(int f) { flags = f; }

    // A PX_* code; an unknown code warns and gives green.
    void SetColor(int code);
    void SetColor(int red, int green, int blue, int alpha);
    void SetColor(const QColor *c);
    const QColor *GetColor() const { return color; }

    // Blend mode 1 when on, 0 when off.
    void SetBlend(bool on);
    // Stores the mode and, when a colour is given, copies it into the blend colour.
    void SetBlendMode(int mode, const QColor *c);
    int GetBlendMode() const { return blendMode; }
    const QColor *GetBlendColor() const { return &blendColor; }
    // Sets the GL blend state of the current blend mode.
    void ApplyBlend();

    // Enters 3D mode: the context's perspective set-up with culling, depth test and lighting.
    void Begin3D();
    // Leaves 3D mode: restores the pixel-exact 2D set-up of the context.
    void End3D();
    bool Is3D() const { return (flags & QCF_3D) != 0; }

    // Fills with the current colour; the origin is added, the rectangle is cut at the bottom.
    void FillRect(const QRect &r);
    void FillRect(int x, int y, int width, int height);
    // A smoothly shaded quad with one colour per corner (a null colour is opaque black).
    void FillRect(const QRect &r, const QColor *topLeft, const QColor *topRight,
                  const QColor *bottomRight, const QColor *bottomLeft);
    // A one-pixel frame in the current colour.
    void Frame(int x, int y, int width, int height);
    // The raised border of the widgets, and the same border pressed in. Both leave the current
    // colour set to their last colour.
    void Outline(int x, int y, int width, int height);
    void OutlineDown(int x, int y, int width, int height);
    // A widget face: opaque white, or a vertical grey gradient when shaded.
    void FillFace(int x, int y, int width, int height, bool shaded);
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int x, int y, int width, int height);
    void LineStipple(int pattern, int factor);
    void LineStippleOff();
    // The keyboard-focus marker: a dotted black rectangle.
    void DottedRect(int x, int y, int width, int height);
    // One smoothly shaded triangle (a null colour is opaque black).
    void Triangle(int x1, int y1, int x2, int y2, int x3, int y3, const QColor *c1,
                  const QColor *c2, const QColor *c3);

    // One line of text with its top at y; length -1: the whole string.
    void Text(const char *text, int x, int y, int length = -1);
    // Lines separated by '\n' inside a rectangle; flags bit 0 centres each line horizontally,
    // bit 1 centres the block vertically. At most QCANVAS_TEXTML_LINES lines are drawn.
    void TextML(const char *text, const QRect &r, int flags);

    // DrawPixels with the blend mode applied first.
    void Blit(QBitMap *bm, int x, int y, int width = -1, int height = -1, int srcX = -1,
              int srcY = -1);
    // Copies a part of the bitmap (top-left coordinates) to the canvas at (x, y); -1 for width or
    // height means the bitmap's, -1 for srcX or srcY means 0. The part is cut to the bitmap.
    void DrawPixels(QBitMap *bm, int x, int y, int width = -1, int height = -1, int srcX = -1,
                    int srcY = -1);
    // Reads the canvas area at (x, y) into the bitmap at (dstX, dstY); cut to the bitmap.
    void ReadPixels(QBitMap *bm, int x, int y, int width = -1, int height = -1, int dstX = 0,
                    int dstY = 0);
    // Copies a framebuffer area to another place.
    void CopyPixels(int srcX, int srcY, int width, int height, int dstX, int dstY);
    // Clears colour and depth inside the rectangle; the origin is not added.
    void ClearRect(const QRect &r);
    void Clear();
    // Draws the queued blits.
    void FlushBlits();
    QBlitQueue *GetBlitQueue() const { return blitQueue; }

    // The height H that turns window y into OpenGL y.
    int DrawableHeight() const;

protected:
    QDrawable *drawable;
    int drawBuffer;
    int flags;
    QFont *font;
    int originX, originY;
    QGLContext *glContext;
    QBlitQueue *blitQueue;
    QColor *color;
    QColor blendColor;
    int blendMode;

private:
    QCanvas(const QCanvas &) = delete;
    QCanvas &operator=(const QCanvas &) = delete;
};

// One queued blit: the part of a 32-bit bitmap to draw and where.
struct QBlitEntry
{
    QBitMap *bitmap;
    int32_t skipPixels; // first source column
    int32_t skipRows;   // source rows skipped from the bitmap's bottom row
    int32_t width, height;
    int32_t x, y;       // destination in OpenGL window coordinates
    int32_t flags;      // bit 0: blend
};

const int QBLITQUEUE_CAPACITY = 500;

// Pixel blits collected to be drawn later in one pass, toggling blending only where it changes.
class QBlitQueue
{
public:
    explicit QBlitQueue(QCanvas *canvas);
    ~QBlitQueue();

    // Stores a blit; a full queue is drawn and emptied first (with a warning).
    void Push(QBitMap *bm, int skipPixels, int skipRows, int width, int height, int x, int y,
              bool blend);
    const QBlitEntry *Get(int index) const;
    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }
    // Draws the entries in order and empties the queue.
    void Flush();

private:
    QCanvas *canvas;
    QBlitEntry *entries;
    int32_t capacity;
    int32_t count;

    QBlitQueue(const QBlitQueue &) = delete;
    QBlitQueue &operator=(const QBlitQueue &) = delete;
};

#endif
