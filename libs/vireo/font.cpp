// Screen fonts: a face rasterised into bitmap display lists and a glyph texture in the shared GL
// context, or a texture font for size 0.
#include "vireo/font.h"

#include "vireo/gl.h"
#include <algorithm>
#include <cstring>
#include <vector>

#include "vireo/app.h"
#include "vireo/glyphfont.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/xwindow.h"

QFont::QFont(const char *face, int size_, int arg2_, int style_, int arg3_)
    : buffer(QCalloc(4)), textureFont(nullptr), handle(nullptr), faceName(QStrDup(face ? face : "")),
      size(size_), arg2(arg2_), style(style_), arg3(arg3_), word100a(100), word100b(100), listBase(0),
      glyphTexture(0), glyphTextureW(0), glyphTextureH(0)
{
    memset(&tm, 0, sizeof(tm));
    memset(glyphs, 0, sizeof(glyphs));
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
    // Without the texture the font still draws, through its lists.
    if (!BuildGlyphTexture())
        QDebug("QFont: %s/%d draws through its display lists\n", faceName, size);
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

const QFontGlyph *QFont::GetGlyph(int c) const
{
    c &= 0xFF;
    if (!glyphTexture || c < QFONT_FIRST_GLYPH || c >= QFONT_FIRST_GLYPH + QFONT_GLYPHS)
        return nullptr;
    return &glyphs[c - QFONT_FIRST_GLYPH];
}

namespace {

// Largest glyph texture side tried; a font too big for it keeps drawing through its lists.
const int kMaxGlyphTexture = 2048;

bool FitsInt16(int v)
{
    return v >= -32768 && v <= 32767;
}

} // namespace

// Packs the glyph masks in rows (one clear texel right of and above each, so nearest sampling
// never picks up a neighbour) into the smallest square-or-wider power-of-two texture, and
// uploads it as alpha: 255 where the glyph's bitmap sets a pixel.
bool QFont::BuildGlyphTexture()
{
    std::vector<plat::GlyphBitmap> bm(QFONT_GLYPHS);
    bool any = false;
    for (int i = 0; i < QFONT_GLYPHS; i++)
        // A glyph the rasteriser refuses stays empty with no advance, as its empty list does.
        any |= plat::RasterizeGlyph(handle, QFONT_FIRST_GLYPH + i, &bm[i]);
    if (!any)
        return false;
    for (const plat::GlyphBitmap &g : bm)
        if (!FitsInt16(g.left) || !FitsInt16(g.top) || !FitsInt16(g.advance) ||
            g.mask.size() != (size_t)g.width * (size_t)g.height)
            return false;

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const int cap = std::min((int)maxSize, kMaxGlyphTexture);
    int texW = 0, texH = 0;
    std::vector<int> px(QFONT_GLYPHS), py(QFONT_GLYPHS);
    for (int w = 64; w <= cap && !texW; w *= 2)
    {
        int x = 0, y = 0, rowH = 0;
        bool fits = true;
        for (int i = 0; i < QFONT_GLYPHS && fits; i++)
        {
            const plat::GlyphBitmap &g = bm[i];
            px[i] = py[i] = 0;
            if (g.width <= 0 || g.height <= 0)
                continue;
            if (g.width + 1 > w || g.height + 1 > cap)
            {
                fits = false;
                break;
            }
            if (x + g.width + 1 > w)
            {
                y += rowH;
                x = 0;
                rowH = 0;
            }
            px[i] = x;
            py[i] = y;
            x += g.width + 1;
            rowH = std::max(rowH, g.height + 1);
        }
        int h = 1;
        while (h < y + rowH)
            h *= 2;
        if (fits && h <= w)
        {
            texW = w;
            texH = h;
        }
    }
    if (!texW)
        return false;

    std::vector<uint8_t> texels((size_t)texW * (size_t)texH, 0);
    for (int i = 0; i < QFONT_GLYPHS; i++)
    {
        const plat::GlyphBitmap &g = bm[i];
        QFontGlyph &q = glyphs[i];
        q.x = (int16_t)px[i];
        q.y = (int16_t)py[i];
        q.width = (int16_t)std::max(g.width, 0);
        q.height = (int16_t)std::max(g.height, 0);
        q.left = (int16_t)g.left;
        q.top = (int16_t)g.top;
        q.advance = (int16_t)g.advance;
        if (q.width <= 0 || q.height <= 0)
        {
            q.width = q.height = 0;
            continue;
        }
        // Mask rows go top row first; texture rows bottom-up.
        for (int r = 0; r < g.height; r++)
            memcpy(&texels[(size_t)(py[i] + g.height - 1 - r) * texW + px[i]], &g.mask[(size_t)r * g.width],
                   (size_t)g.width);
    }

    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    if (glActiveTextureARB)
        glActiveTextureARB(GL_TEXTURE0_ARB);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Errors left by earlier calls must not be taken for this upload's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; i++)
    {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, texW, texH, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    const bool ok = id != 0 && glGetError() == GL_NO_ERROR;
    glPopClientAttrib();
    glPopAttrib();
    if (!ok)
    {
        if (id)
            glDeleteTextures(1, &id);
        return false;
    }
    glyphTexture = id;
    glyphTextureW = texW;
    glyphTextureH = texH;
    return true;
}
