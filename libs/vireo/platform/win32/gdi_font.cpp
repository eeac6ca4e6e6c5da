// Fonts through GDI: CreateFontA with the cell height, metrics and widths from a memory device
// context, glyphs into display lists with wglUseFontBitmapsA in the current context.
#include "vireo/platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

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

// Glyphs without ink (the space) must still move the raster position by their advance. The
// lists wglUseFontBitmapsA makes for them may not move it: a zero-size bitmap compiled into a
// display list is dropped by some GL implementations together with its move. Such lists are
// built again around a one-pixel bitmap whose bit is clear, which draws nothing and always
// carries the character's advance width.
void FixBlankGlyphs(HDC dc, int first, int count, unsigned int listBase)
{
    static const GLubyte kClear[4] = {0, 0, 0, 0};
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int i = 0; i < count; i++) {
        UINT code = (UINT)(first + i);
        GLYPHMETRICS gm;
        DWORD size = GetGlyphOutlineA(dc, code, GGO_BITMAP, &gm, 0, nullptr, &identity);
        // The space never has ink, whatever size its (empty) bitmap is given.
        if (code != ' ' && size != 0 && size != GDI_ERROR)
            continue;
        INT advance = 0;
        if (!GetCharWidth32A(dc, code, code, &advance))
            continue;
        glNewList(listBase + (unsigned)i, GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, (GLfloat)advance, 0.0f, kClear);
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
        FixBlankGlyphs(dc, first, count, listBase);
    SelectObject(dc, old);
    return ok == TRUE;
}

} // namespace plat
