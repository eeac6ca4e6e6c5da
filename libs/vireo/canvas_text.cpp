// Canvas text: single lines through a font's display lists or its texture font, and blocks of
// lines laid out in a rectangle.
#include "vireo/canvas.h"

#include "vireo/gl.h"
#include <cstring>

#include "vireo/font.h"
#include "vireo/glyphfont.h"
#include "vireo/log.h"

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
