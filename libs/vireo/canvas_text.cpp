// Canvas text: single lines through a screen font's glyph texture (else its display lists) or a
// texture font, and blocks of lines laid out in a rectangle.
#include "vireo/canvas.h"

#include "vireo/gl.h"
#include <cstring>

#include "vireo/font.h"
#include "vireo/glyphfont.h"
#include "vireo/log.h"

namespace {

// Texture targets a unit may have enabled; any of them would texture the glyph quads.
const GLenum kTextureTargets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
const GLenum kTexGens[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};

// One line as textured quads, one per glyph, pen starting at x on baseline b (GL window rows).
// Each quad covers exactly the pixels the glyph's bitmap covers; nearest sampling of the alpha
// texture and the alpha test keep the set pixels, which get the current colour unchanged
// (modulate with alpha 1), so blending, depth and the rest see the fragments the bitmap gave.
// Every GL state touched is put back: the renderer's state cache relies on it.
void DrawGlyphLine(const QFont *font, const char *text, int length, int x, int b)
{
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_COLOR_BUFFER_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    if (glActiveTextureARB)
    {
        // Units the renderer left enabled would texture the quads a second time.
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        for (int u = 1; u < units; u++)
        {
            glActiveTextureARB(GL_TEXTURE0_ARB + u);
            for (GLenum t : kTextureTargets)
                glDisable(t);
        }
        glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // Unit 0's current coordinate, which glTexCoord below overwrites (the attribute stack does
    // not keep it without the current colour, which text leaves set as it always has).
    GLfloat texCoord[4];
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, texCoord);
    for (GLenum t : kTextureTargets)
        glDisable(t);
    for (GLenum g : kTexGens)
        glDisable(g);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, font->GetGlyphTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    // Bitmaps ignore these; quads would not.
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    const float sw = 1.0f / (float)font->GetGlyphTextureWidth();
    const float sh = 1.0f / (float)font->GetGlyphTextureHeight();
    glBegin(GL_QUADS);
    for (int i = 0; i < length; i++)
    {
        const QFontGlyph *g = font->GetGlyph((unsigned char)text[i]);
        if (!g)
            continue;
        if (g->width > 0)
        {
            const int x0 = x + g->left, y0 = b + g->top - g->height;
            const int x1 = x0 + g->width, y1 = y0 + g->height;
            const float s0 = g->x * sw, s1 = (g->x + g->width) * sw;
            const float t0 = g->y * sh, t1 = (g->y + g->height) * sh;
            glTexCoord2f(s0, t0);
            glVertex2i(x0, y0);
            glTexCoord2f(s1, t0);
            glVertex2i(x1, y0);
            glTexCoord2f(s1, t1);
            glVertex2i(x1, y1);
            glTexCoord2f(s0, t1);
            glVertex2i(x0, y1);
        }
        x += g->advance;
    }
    glEnd();

    glPopMatrix();
    glTexCoord4fv(texCoord);
    glPopAttrib();
}

} // namespace

void QCanvas::Text(const char *text, int x, int y, int length)
{
    if (!font || !text)
        return;
    // Never hand GL more bytes than the string holds.
    if (length < 0)
        length = (int)strlen(text);
    else
        length = (int)strnlen(text, (size_t)length);
    if (length == 0)
        return;
    QGlyphFont *tf = font->GetTextureFont();
    // A font whose lists were never built would call lists that belong to someone else.
    if (!tf && font->GetListBase() == 0)
        return;

    x += originX;
    y += originY + font->GetAscent();
    Select();
    const int b = DrawableHeight() - y;
    ApplyBlend();
    if (tf) {
        tf->SetColorValue(color->GetValue());
        tf->Draw(text, x, b, length);
        return;
    }
    const float k = 0.003921569f;
    glColor4f(color->GetRed() * k, color->GetGreen() * k, color->GetBlue() * k,
              color->GetAlpha() * k);
    // The glyph texture draws the same pixels without the raster position, whose every move to
    // a new line makes the driver flush the pending frame. A transparent colour stays with the
    // bitmaps: the alpha test that cuts the glyphs out would drop all of it.
    if (font->GetGlyphTexture() && color->GetAlpha() > 0)
    {
        DrawGlyphLine(font, text, length, x, b);
        return;
    }
    // The zero-size bitmap moves the raster position even where x or b is off the window.
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0.0f, 0.0f, (float)x, (float)b, nullptr);
    glListBase(font->GetListBase());
    glCallLists(length, GL_UNSIGNED_BYTE, text);
}

void QCanvas::TextML(const char *text, const QRect &r, int tflags)
{
    if (!text)
        return;
    if (strlen(text) >= (size_t)QCANVAS_TEXTML_BUFFER) {
        QWarn("QCanvas::TextML(); text>temp buffer");
        return;
    }
    if (!font)
        return;

    char buf[QCANVAS_TEXTML_BUFFER];
    strcpy(buf, text);
    const char *lines[QCANVAS_TEXTML_LINES];
    int n = 0;
    char *p = buf;
    for (;;) {
        if (n == QCANVAS_TEXTML_LINES) {
            // The first lines are drawn; the rest are dropped rather than overwriting each other.
            QWarn("QCanvas::TextML() max #lines reached (%d)", QCANVAS_TEXTML_LINES);
            break;
        }
        lines[n++] = p;
        char *nl = strchr(p, '\n');
        if (!nl)
            break;
        *nl = 0;
        p = nl + 1;
    }

    const int lineH = font->GetHeight();
    int top = r.y;
    if (tflags & 2)
        top = r.y + (r.height - n * lineH) / 2;
    for (int i = 0; i < n; i++) {
        int x = r.x;
        if (tflags & 1)
            x = r.x + (r.width - font->GetWidth(lines[i])) / 2;
        Text(lines[i], x, top + i * lineH);
    }
}
