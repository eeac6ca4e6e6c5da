// The canvas operations that talk to OpenGL through the canvas's context.
#include "vireo/canvas.h"

#include "vireo/log.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"


namespace {

// One byte of a packed colour as an OpenGL intensity.
const float BYTE_TO_FLOAT = 0.003921569f;

// A null colour is opaque black.
void GLColor(const QColor *c)
{
    if (!c) {
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    glColor4f(c->GetRed() * BYTE_TO_FLOAT, c->GetGreen() * BYTE_TO_FLOAT,
              c->GetBlue() * BYTE_TO_FLOAT, c->GetAlpha() * BYTE_TO_FLOAT);
}

} // namespace

// The child gets a colour object of its own, so recolouring it does not affect the parent. A null
// parent gives a white canvas with no drawable or context.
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
    // Without a context the choice is only remembered; SetGLContext does not apply it later.
    if (!glContext)
        return;
    // The draw buffer is state of the current context, so the canvas's own context must be current
    // first.
    Select();
    glContext->DrawBuffer(n == 0 ? GL_FRONT : GL_BACK);
}

// Changes the state of whichever context is current, so the drawing methods call Select before it.
void QCanvas::ApplyBlend()
{
    switch (blendMode) {
    case 0:
        glDisable(GL_BLEND);
        break;
    case 1:
        glEnable(GL_BLEND);
        // Source over destination: alpha 128 mixes about 50% of the new colour with 50% of the
        // old.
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
        // For colours already multiplied by their alpha: the source is added in full and only the
        // destination is scaled.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    // An unknown mode leaves the blend state as the last drawing set it.
    default:
        break;
    }
}

void QCanvas::End3D()
{
    // Returns at once in 2D mode, so FillRect can call it before every quad.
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
    FillRect(QRect(x, y, width, height), color, color, color, color);
}

// Traced on a drawable 480 high with origin (0, 0): the rectangle 10, 20, 100 x 30 grows to y 19,
// 101 x 31. Then b is 480 - 31 - 19 = 430, and the quad spans x 10 to 110 and y 430 to 460, which
// is exactly window rows 20 to 49.
void QCanvas::FillRect(const QRect &r, const QColor *topLeft, const QColor *topRight,
                       const QColor *bottomRight, const QColor *bottomLeft)
{
    End3D();
    int x = r.x + originX;
    int y = r.y + originY;
    int width = r.width;
    int height = r.height;
    // Vertices sit on pixel edges: grow by one so the quad covers columns x .. x + width - 1
    // and rows y .. y + height - 1 of the rectangle given.
    y -= 1;
    width += 1;
    height += 1;
    Select();
    int b = DrawableHeight() - height - y;
    if (b < 0) {
        // Past the bottom edge: end the quad there, so the corner colours span what shows.
        height += b;
        b = 0;
    }
    // A width or height of 0 was grown to 1 and passes, but its quad has no area and draws
    // nothing.
    if (width <= 0 || height <= 0)
        return;
    ApplyBlend();
    glBegin(GL_QUADS);
    // Corners run counter-clockwise from the bottom left; each colour must directly precede its
    // own vertex.
    GLColor(bottomLeft);
    glVertex2i(x, b);
    GLColor(bottomRight);
    glVertex2i(x + width - 1, b);
    GLColor(topRight);
    glVertex2i(x + width - 1, b + height - 1);
    GLColor(topLeft);
    glVertex2i(x, b + height - 1);
    glEnd();
}

void QCanvas::Frame(int x, int y, int width, int height)
{
    // The left strip takes both left corners and the right strip the bottom right one, so the
    // bottom strip leaves out a pixel at each end.
    FillRect(x, y, 1, height);
    FillRect(x, y, width, 1);
    FillRect(x + 1, y + height - 1, width - 2, 1);
    FillRect(x + width - 1, y + 1, 1, height - 1);
}

// The border shared by Outline and OutlineDown; light is the inner top-left band's grey.
static void Border(QCanvas *cv, int x, int y, int w, int h, int light)
{
    cv->SetColor(70, 70, 70, 255);
    // The four dark strips stop short of the corners, so the outer ring has its corner pixels
    // missing and looks slightly rounded.
    cv->FillRect(x + 1, y, w - 2, 1);
    cv->FillRect(x, y + 1, 1, h - 2);
    cv->FillRect(x + 1, y + h - 1, w - 2, 1);
    cv->FillRect(x + w - 1, y + 1, 1, h - 2);
    cv->SetColor(164, 164, 164, 255);
    cv->Frame(x + 1, y + 1, w - 2, h - 2);
    cv->SetColor(light, light, light, 255);
    // The inner band is two pixels thick, along the top and then down the left side.
    cv->FillRect(x + 2, y + 2, w - 4, 2);
    cv->FillRect(x + 2, y + 3, 2, h - 6);
}

void QCanvas::Outline(int x, int y, int width, int height)
{
    // A light inner band makes the border look raised; the darker 124 in OutlineDown makes it look
    // pressed in.
    Border(this, x, y, width, height, 252);
}

void QCanvas::OutlineDown(int x, int y, int width, int height)
{
    Border(this, x, y, width, height, 124);
}

void QCanvas::FillFace(int x, int y, int width, int height, bool shaded)
{
    QRect r(x, y, width, height);
    if (!shaded) {
        // Local colours are enough because FillRect uses them only during the call, and the
        // canvas's current colour stays as it was.
        QColor white(255, 255, 255, 255);
        FillRect(r, &white, &white, &white, &white);
        return;
    }
    QColor top(214, 214, 214, 255), bottom(185, 185, 185, 255);
    FillRect(r, &top, &top, &bottom, &bottom);
}

void QCanvas::Line(int x1, int y1, int x2, int y2)
{
    const int h = DrawableHeight();
    Select();
    ApplyBlend();
    GLColor(color);
    glBegin(GL_LINES);
    // Window row 0 becomes OpenGL row h - 1, hence the extra 1.
    glVertex2i(x1 + originX, h - (y1 + originY) - 1);
    glVertex2i(x2 + originX, h - (y2 + originY) - 1);
    glEnd();
}

void QCanvas::Rectangle(int x, int y, int width, int height)
{
    // The far corner is inclusive: x 10 with width 100 ends at column 109.
    const int r = x + width - 1, b = y + height - 1;
    // The lines form a closed chain, so an end pixel that OpenGL leaves out of one line is the
    // start of the next.
    Line(x, y, r, y);
    Line(r, y, r, b);
    Line(r, b, x, b);
    Line(x, b, x, y);
}

void QCanvas::LineStipple(int pattern, int factor)
{
    Select();
    // Stippling stays on for later lines until LineStippleOff is called.
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(factor, (GLushort)pattern);
}

void QCanvas::LineStippleOff()
{
    Select();
    glDisable(GL_LINE_STIPPLE);
}

void QCanvas::DottedRect(int x, int y, int width, int height)
{
    // Alternate bits with factor 1 draw every second pixel. The current colour is left black
    // afterwards.
    LineStipple(0xAAAA, 1);
    SetColor(0, 0, 0, 255);
    Rectangle(x, y, width, height);
    LineStippleOff();
}

void QCanvas::Triangle(int x1, int y1, int x2, int y2, int x3, int y3, const QColor *c1,
                       const QColor *c2, const QColor *c3)
{
    static const QColor black(0, 0, 0, 255);
    const int h = DrawableHeight();
    const QColor *cs[3] = {c1 ? c1 : &black, c2 ? c2 : &black, c3 ? c3 : &black};
    const int xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    Select();
    ApplyBlend();
    glBegin(GL_TRIANGLES);
    // No entry of cs is null, so the first vertex always sends its colour.
    const QColor *last = nullptr;
    for (int i = 0; i < 3; i++) {
        // A colour is sent only when it is another object than the previous vertex's.
        if (cs[i] != last)
            GLColor(cs[i]);
        last = cs[i];
        glVertex2i(xs[i] + originX, h - (ys[i] + originY));
    }
    glEnd();
}

void QCanvas::Begin3D()
{
    if (flags & QCF_3D)
        return;
    // Recorded so that a repeated call does nothing and the next FillRect knows to leave 3D mode
    // through End3D.
    flags |= QCF_3D;
    if (glContext)
        glContext->Perspective(1000);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

void QCanvas::ClearRect(const QRect &r)
{
    // An empty box would leave the scissor test clearing the previous box.
    if (r.width <= 0 || r.height <= 0)
        return;
    Select();
    // The scissor box starts at its bottom left corner: on a drawable 480 high, y 20 with height
    // 30 gives 430.
    glScissor(r.x, DrawableHeight() - r.y - r.height, r.width, r.height);
    // glClear ignores the current drawing geometry but respects the scissor box. The test goes off
    // again afterwards, or later drawing would be cut to this box.
    glEnable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

void QCanvas::Clear()
{
    // Without a drawable the size is 0 x 0, which ClearRect ignores.
    ClearRect(QRect(0, 0, drawable ? drawable->GetWidth() : 0, DrawableHeight()));
}
