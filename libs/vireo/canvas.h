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

    // Leaves 3D mode: restores the pixel-exact 2D set-up of the context.
    void End3D();

    // Fills with the current colour; the origin is added, the rectangle is cut at the bottom.
    void FillRect(const QRect &r);
    void FillRect(int x, int y, int width, int height);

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

#endif
