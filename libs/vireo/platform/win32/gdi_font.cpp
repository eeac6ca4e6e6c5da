// Fonts through GDI: CreateFontA with the cell height, metrics and widths from a memory device
// context, glyphs into display lists with wglUseFontBitmapsA in the current context.
#include "vireo/platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace plat {

struct Font
{
    HFONT font = nullptr;
    HDC dc = nullptr;            // a memory device context with the font selected
    HGDIOBJ oldFont = nullptr;
    TEXTMETRICA tm;
};

namespace {

void SetLastErrorText(char *err, size_t errSize, const char *what)
{
    if (!err || !errSize)
        return;
    char text[200];
    win32::ErrorText(GetLastError(), text, sizeof text);
    snprintf(err, errSize, "%s: %s", what, text);
}

// Every glyph must move the raster position by exactly its width in the width table, or text
// drawn through the lists and text measured with GetCharWidth part ways (a caret or a centred
// label lands beside its text). Two cases are rebuilt here:
// - glyphs without ink (the space): the lists wglUseFontBitmapsA makes for them may not move at
//   all, since a zero-size bitmap compiled into a display list is dropped by some GL
//   implementations together with its move. They get a one-pixel bitmap whose bit is clear.
// - glyphs whose rasterised advance differs from the width table by the rounding of a hinted
//   outline: their bitmap is read again and given the table's width as its move.
void FixGlyphAdvances(HDC dc, int first, int count, unsigned int listBase)
{
    static const GLubyte kClear[4] = {0, 0, 0, 0};
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    std::vector<uint8_t> bits, flipped;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4); // GDI's glyph rows are padded to 32 bits
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int i = 0; i < count; i++) {
        UINT code = (UINT)(first + i);
        INT advance = 0;
        if (!GetCharWidth32A(dc, code, code, &advance))
            continue;
        GLYPHMETRICS gm;
        memset(&gm, 0, sizeof gm);
        DWORD size = GetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
        // The space never has ink, whatever size its (empty) bitmap is given.
        bool blank = code == ' ' || size == 0 || size == GDI_ERROR;
        if (!blank && gm.gmCellIncX == advance && gm.gmCellIncY == 0)
            continue;
        int w = (int)gm.gmBlackBoxX, h = (int)gm.gmBlackBoxY;
        size_t pitch = ((size_t)w + 31) / 32 * 4;
        if (!blank) {
            bits.assign(size, 0);
            if (w <= 0 || h <= 0 || pitch * (size_t)h > size ||
                GetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, size, bits.data(), &identity) == GDI_ERROR)
                continue; // keep what wglUseFontBitmapsA made
            // GDI gives the rows top-down, glBitmap takes them bottom-up.
            flipped.resize(pitch * (size_t)h);
            for (int y = 0; y < h; y++)
                memcpy(&flipped[pitch * (size_t)y], &bits[pitch * (size_t)(h - 1 - y)], pitch);
        }
        glNewList(listBase + (unsigned)i, GL_COMPILE);
        if (blank)
            glBitmap(1, 1, 0.0f, 0.0f, (GLfloat)advance, 0.0f, kClear);
        else
            glBitmap(w, h, (GLfloat)-gm.gmptGlyphOrigin.x, (GLfloat)(h - gm.gmptGlyphOrigin.y), (GLfloat)advance,
                     0.0f, flipped.data());
        glEndList();
    }
    glPopClientAttrib();
}

} // namespace

Font *OpenFont(const char *face, int pixelHeight, int weight, char *err, size_t errSize)
{
    if (err && errSize)
        err[0] = 0;
    if (pixelHeight == 0 || pixelHeight > 4096 || pixelHeight < -4096) {
        if (err && errSize)
            snprintf(err, errSize, "font size out of range");
        return nullptr;
    }
    // A positive height is the cell height (ascent + descent), a negative one the character
    // height, as GDI defines them.
    HFONT hf = CreateFontA(pixelHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, face ? face : "");
    if (!hf) {
        SetLastErrorText(err, errSize, "CreateFontA");
        return nullptr;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        SetLastErrorText(err, errSize, "CreateCompatibleDC");
        DeleteObject(hf);
        return nullptr;
    }
    Font *f = new Font;
    f->font = hf;
    f->dc = dc;
    f->oldFont = SelectObject(dc, hf);
    memset(&f->tm, 0, sizeof f->tm);
    if (!GetTextMetricsA(dc, &f->tm)) {
        SetLastErrorText(err, errSize, "GetTextMetricsA");
        CloseFont(f);
        return nullptr;
    }
    return f;
}

void CloseFont(Font *f)
{
    if (!f)
        return;
    if (f->dc) {
        SelectObject(f->dc, f->oldFont);
        DeleteDC(f->dc);
    }
    if (f->font)
        DeleteObject(f->font);
    delete f;
}

void GetFontMetrics(Font *f, FontMetrics *out)
{
    if (!out)
        return;
    memset(out, 0, sizeof *out);
    if (!f)
        return;
    out->height = f->tm.tmHeight;
    out->ascent = f->tm.tmAscent;
    out->descent = f->tm.tmDescent;
    out->aveCharWidth = f->tm.tmAveCharWidth;
    out->maxCharWidth = f->tm.tmMaxCharWidth;
    out->weight = f->tm.tmWeight;
}

bool GetCharWidth(Font *f, int code, int *width)
{
    if (width)
        *width = 0;
    if (!f || !f->dc)
        return false;
    UINT c = (UINT)(code & 0xFF);
    INT w = 0;
    if (!GetCharWidth32A(f->dc, c, c, &w))
        return false;
    if (width)
        *width = w;
    return true;
}

bool BuildFontBitmapLists(Font *f, int first, int count, unsigned int listBase, char *err, size_t errSize)
{
    if (err && errSize)
        err[0] = 0;
    if (!f || count <= 0 || listBase == 0 || first < 0) {
        if (err && errSize)
            snprintf(err, errSize, "no font or no display lists");
        return false;
    }
    // The lists go into the current context, rasterised through its window's device context.
    HDC dc = wglGetCurrentDC();
    if (!dc) {
        if (err && errSize)
            snprintf(err, errSize, "no current OpenGL context");
        return false;
    }
    HGDIOBJ old = SelectObject(dc, f->font);
    BOOL ok = wglUseFontBitmapsA(dc, (DWORD)first, (DWORD)count, listBase);
    // Some drivers fail the first call after a context was made; one retry is enough there.
    if (!ok)
        ok = wglUseFontBitmapsA(dc, (DWORD)first, (DWORD)count, listBase);
    if (!ok)
        SetLastErrorText(err, errSize, "wglUseFontBitmapsA");
    else
        FixGlyphAdvances(dc, first, count, listBase);
    SelectObject(dc, old);
    return ok == TRUE;
}

// The glyph GetGlyphOutlineA gives in the font's memory device context: the bitmap the lists
// draw (rows top-down, padded to 32 bits) with the width table's advance, which the lists use.
bool RasterizeGlyph(Font *f, int code, GlyphBitmap *out)
{
    if (!out)
        return false;
    *out = GlyphBitmap();
    if (!f || !f->dc || code < 0 || code > 255)
        return false;
    const UINT c = (UINT)code;
    INT advance = 0;
    if (!GetCharWidth32A(f->dc, c, c, &advance))
        return false;
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm;
    memset(&gm, 0, sizeof gm);
    DWORD size = GetGlyphOutlineA(f->dc, c, GGO_BITMAP, &gm, 0, nullptr, &identity);
    // The space and other glyphs without ink move the pen only, as their lists do.
    if (c == ' ' || size == 0) {
        out->advance = advance;
        return true;
    }
    if (size == GDI_ERROR)
        return false;
    const int w = (int)gm.gmBlackBoxX, h = (int)gm.gmBlackBoxY;
    const size_t pitch = ((size_t)w + 31) / 32 * 4;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || pitch * (size_t)h > size)
        return false;
    std::vector<uint8_t> bits(size, 0);
    if (GetGlyphOutlineA(f->dc, c, GGO_BITMAP, &gm, size, bits.data(), &identity) == GDI_ERROR)
        return false;
    out->advance = advance;
    out->width = w;
    out->height = h;
    out->left = gm.gmptGlyphOrigin.x;
    out->top = gm.gmptGlyphOrigin.y;
    out->mask.assign((size_t)w * (size_t)h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (bits[pitch * (size_t)y + (size_t)(x >> 3)] & (0x80 >> (x & 7)))
                out->mask[(size_t)y * (size_t)w + (size_t)x] = 255;
    return true;
}

} // namespace plat
