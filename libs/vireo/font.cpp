// Screen fonts: a face rasterised into bitmap display lists in the shared GL context, or a
// texture font for size 0.
#include "vireo/font.h"

#include "vireo/gl.h"
#include <cstring>

#include "vireo/app.h"
#include "vireo/glyphfont.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/xwindow.h"

QFont::QFont(const char *face, int size_, int arg2_, int style_, int arg3_)
    : buffer(QCalloc(4)), textureFont(nullptr), handle(nullptr), faceName(QStrDup(face ? face : "")),
      size(size_), arg2(arg2_), style(style_), arg3(arg3_), word100a(100), word100b(100), listBase(0)
{
    memset(&tm, 0, sizeof(tm));
}

QFont::~QFont()
{
    QDebug("QFont dtor\n");
    QFree(faceName);
    if (handle)
        plat::CloseFont(handle);
    delete textureFont;
    QFree(buffer);
}

int QFont::StyleWeight(int s)
{
    static const int weights[5] = {0, 500, 700, 400, 400};
    return (s >= 0 && s < 5) ? weights[s] : 0;
}

// Makes the caller's context current, else the main window's, so that the lists land in the
// context every window shares. Without either, a context the caller made current serves.
static bool SelectMainContext(QGLContext *shared)
{
    if (shared)
    {
        shared->Select(nullptr, 0);
        return true;
    }
    if (qapp && qapp->GetShell())
    {
        QXWindow *xw = qapp->GetShell()->FindRealX();
        if (xw && xw->GetGLContext())
        {
            xw->GetGLContext()->Select(nullptr, 0);
            return true;
        }
    }
    return plat::HasCurrentContext();
}

bool QFont::Create(QGLContext *shared)
{
    if (size == 0)
    {
        textureFont = QMakeGlyphFont(faceName);
        if (!textureFont)
        {
            QError("QFont::Create: no texture fonts in this program for %s", faceName);
            return false;
        }
        return true;
    }
    if (handle)
        return true;

    char err[256];
    handle = plat::OpenFont(faceName, size, StyleWeight(style), err, sizeof(err));
    if (!handle)
    {
        QDebug("Error (%s): %s\n", "CreateFont", err);
        return false;
    }
    if (!SelectMainContext(shared))
    {
        QError("QFont::Create: no main window to build %s/%d in", faceName, size);
        plat::CloseFont(handle);
        handle = nullptr;
        return false;
    }
    listBase = glGenLists(QFONT_LISTS);
    if (listBase == 0)
    {
        QError("QFont::Create: out of display lists (%d)\n", QFONT_LISTS);
        return false;
    }
    // Every reserved list exists, so bytes without a glyph call an empty list of this font.
    for (int i = 0; i < QFONT_LISTS; i++)
    {
        glNewList(listBase + (uint32_t)i, GL_COMPILE);
        glEndList();
    }
    if (!plat::BuildFontBitmapLists(handle, QFONT_FIRST_GLYPH, QFONT_GLYPHS,
                                    listBase + QFONT_FIRST_GLYPH, err, sizeof(err)))
    {
        QError("QFont: can't create wgl display lists for %s/%d", faceName, size);
        QDebug("Error (%s): %s\n", "wglUseFontBitmaps", err);
        return false;
    }
    plat::FontMetrics m;
    plat::GetFontMetrics(handle, &m);
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    tm.tmWeight = m.weight;
    return true;
}

int QFont::GetHeight() const
{
    if (textureFont)
        return textureFont->GetHeight();
    return tm.tmHeight;
}

int QFont::GetAscent() const
{
    if (textureFont)
        return textureFont->GetHeight();
    return tm.tmAscent;
}

int QFont::GetWidth(int c) const
{
    c &= 0xFF;
    if (textureFont)
    {
        return textureFont->GetCharWidth((signed char)c);
    }
    // Only the printable codes have glyphs; other bytes draw nothing and take no room.
    if (c < QFONT_FIRST_GLYPH || c >= QFONT_FIRST_GLYPH + QFONT_GLYPHS)
        return 0;
    int w = 0;
    if (!plat::GetCharWidth(handle, c, &w))
    {
        QWarn("QFont:GetWidth(); error in GetCharWidth32()");
        return 0;
    }
    return w;
}

int QFont::GetWidth(const char *text, int length) const
{
    if (!text || !*text || length == 0 || length < -1)
        return 0;
    if (length == -1)
        length = (int)strlen(text);
    int sum = 0;
    for (int i = 0; i < length && text[i]; i++)
        sum += GetWidth((unsigned char)text[i]);
    return sum;
}
