// Canvas construction, colours and blend settings.
#include "vireo/canvas.h"

#include "vireo/log.h"

QCanvas::QCanvas(QDrawable *d)
    : drawable(d), drawBuffer(1), flags(0), font(nullptr), originX(0), originY(0),
      glContext(nullptr), blitQueue(nullptr), color(new QColor(255, 255, 255, 255)), blendColor(0u),
      blendMode(0)
{
}

// The queue and the colour belong to the canvas; drawable, font and context are borrowed and left
// alone.
QCanvas::~QCanvas()
{
    delete blitQueue;
    delete color;
}

void QCanvas::SetColor(int code)
{
    switch (code) {
    case PX_WHITE: color->Set(255, 255, 255, 255); break;
    case PX_BLACK: color->Set(0, 0, 0, 255); break;
    case PX_LIGHTGREY: color->Set(224, 224, 224, 255); break;
    case PX_GREY: color->Set(192, 192, 192, 255); break;
    case PX_DARKGREY: color->Set(128, 128, 128, 255); break;
    case PX_RED: color->Set(255, 0, 0, 255); break;
    default:
        QWarn("QCanvas::SetColor(%d) unknown PX_xxx", code);
        color->Set(0, 255, 0, 255);
        break;
    }
}

void QCanvas::SetColor(int red, int green, int blue, int alpha)
{
    color->Set(red, green, blue, alpha);
}

void QCanvas::SetColor(const QColor *c)
{
    // Copies the value, so the caller keeps its object; null leaves the current colour.
    if (c)
        color->SetFrom(c);
}

void QCanvas::SetBlend(bool on)
{
    // Replaces whatever mode SetBlendMode stored, 2 and 3 included.
    blendMode = on ? 1 : 0;
}

void QCanvas::SetBlendMode(int mode, const QColor *c)
{
    // Only stored here; OpenGL sees it at the next ApplyBlend. A null colour keeps the previous
    // blend colour.
    blendMode = mode;
    if (c)
        blendColor.SetFrom(c);
}

