// The canvas operations that talk to OpenGL through the canvas's context.
#include "vireo/canvas.h"

#include "vireo/log.h"
#include "vireo/xwindow.h"

#include "render/extensions.h"

#include <GL/gl.h>

namespace {

// One byte of a packed colour as an OpenGL intensity.
const float BYTE_TO_FLOAT = 0.003921569f;

void GLColor(const QColor *c)
{
    glColor4f(c->GetRed() * BYTE_TO_FLOAT, c->GetGreen() * BYTE_TO_FLOAT,
              c->GetBlue() * BYTE_TO_FLOAT, c->GetAlpha() * BYTE_TO_FLOAT);
}

} // namespace

QCanvas::QCanvas(QCanvas *p)
    : drawable(p ? p->drawable : nullptr), drawBuffer(1), flags(0), font(p ? p->font : nullptr),
      originX(0), originY(0), glContext(p ? p->glContext : nullptr), blitQueue(nullptr),
      color(new QColor(p ? p->color->GetValue() : 0xFFFFFFFFu)), blendColor(0u), blendMode(0)
{
    if (p)
        SetDrawBuffer(p->drawBuffer);
}

void QCanvas::Select()
{
    if (glContext)
        glContext->Select(nullptr, 0);
}

void QCanvas::SetDrawBuffer(int n)
{
    drawBuffer = n;
    if (!glContext)
        return;
    Select();
    glContext->DrawBuffer(n == 0 ? GL_FRONT : GL_BACK);
}

void QCanvas::ApplyBlend()
{
    switch (blendMode) {
    case 0:
        glDisable(GL_BLEND);
        break;
    case 1:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        glEnable(GL_BLEND);
        if (glBlendColor)
            glBlendColor(blendColor.GetRed() * BYTE_TO_FLOAT, blendColor.GetGreen() * BYTE_TO_FLOAT,
                         blendColor.GetBlue() * BYTE_TO_FLOAT, blendColor.GetAlpha() * BYTE_TO_FLOAT);
        QError("glBlendFunc(GL_CONSTANT_COLOR_EXT... not supported on Win32/Mac");
        break;
    case 3:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
}

void QCanvas::End3D()
{
    if (!(flags & QCF_3D))
        return;
    flags &= ~QCF_3D;
    Select();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    if (glContext)
        glContext->Setup2D();
}

int QCanvas::DrawableHeight() const
{
    return drawable ? drawable->GetHeight() : 0;
}

void QCanvas::FillRect(const QRect &r)
{
    FillRect(r.x, r.y, r.width, r.height);
}

void QCanvas::FillRect(int x, int y, int width, int height)
{
    End3D();
    x += originX;
    y += originY;
    // Vertices sit on pixel edges: grow by one so the quad covers columns x .. x + width - 1
    // and rows y .. y + height - 1 of the rectangle given.
    y -= 1;
    width += 1;
    height += 1;
    Select();
    int b = DrawableHeight() - height - y;
    if (b < 0) {
        height += b;
        b = 0;
    }
    if (width <= 0 || height <= 0)
        return;
    ApplyBlend();
    GLColor(color);
    glBegin(GL_QUADS);
    glVertex2i(x, b);
    glVertex2i(x + width - 1, b);
    glVertex2i(x + width - 1, b + height - 1);
    glVertex2i(x, b + height - 1);
    glEnd();
}
