// Font rasteriser shared by the backends of POSIX systems: fontconfig matches a face name and weight
// to a font file, FreeType sizes it by its cell height and renders 1-bit glyphs into glBitmap lists
// and into byte masks for the glyph texture (the same glyphs, so both draw the same pixels).
#include "vireo/platform/platform.h"

#include "vireo/gl.h"
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace plat {

// Opens a font by face name, pixel height and weight, then answers widths and metrics and renders
// glyphs from it. OpenFont starts the libraries, has fontconfig pick a file, loads it with
// FreeType and fixes the size, and the other functions work on the record it returns until
// CloseFont. Each character load overwrites the face's single glyph slot, so results are copied
// out before the next load. Masks and display lists use the same load flags and the same rounding
// of advances, which keeps text layout equal on both paths.
struct Font
{
    FT_Face face;
    int height;
    int ascent;
    // Load flags shared by widths and glyphs so that both agree on the advances.
    FT_Int32 loadFlags;
};

namespace {

FT_Library ftLibrary = nullptr;
// Both libraries start with the first OpenFont and stay up for later fonts; CloseFont releases
// only the face.
bool fcReady = false;

void SetError(char *err, size_t errSize, const char *what, FT_Error code)
{
    if (!err || !errSize)
        return;
    // FreeType builds without error strings return null here, so the number is printed instead.
    const char *text = FT_Error_String(code);
    if (text)
        snprintf(err, errSize, "%s: %s", what, text);
    else
        snprintf(err, errSize, "%s: FreeType error %d", what, (int)code);
}

void SetText(char *err, size_t errSize, const char *text)
{
    if (err && errSize)
        snprintf(err, errSize, "%s", text);
}

// Each library is tracked separately, so a call after a failure retries only what has not started
// yet.
bool InitLibraries(char *err, size_t errSize)
{
    if (!fcReady)
    {
        if (!FcInit())
        {
            SetText(err, errSize, "fontconfig: initialisation failed");
            return false;
        }
        fcReady = true;
    }
    if (!ftLibrary)
    {
        FT_Error e = FT_Init_FreeType(&ftLibrary);
        if (e)
        {
            ftLibrary = nullptr;
            SetError(err, errSize, "FT_Init_FreeType", e);
            return false;
        }
    }
    return true;
}

// Finds the file and face index fontconfig chooses for the family and weight.
bool MatchFace(const char *face, int weight, std::vector<char> &file, int &index, char *err,
               size_t errSize)
{
    FcPattern *pat = FcPatternCreate();
    if (!pat)
    {
        SetText(err, errSize, "fontconfig: out of memory");
        return false;
    }
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8 *)(face && *face ? face : "sans-serif"));
    // Weights arrive on the OpenType scale (400 regular, 700 bold) and fontconfig uses its own,
    // hence the conversion. Zero or less leaves the choice to fontconfig's defaults.
    if (weight > 0)
        FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // The user's configuration and the defaults must be applied to the pattern before matching, as
    // FcFontMatch expects.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    // This is a closest match, so an unknown face name normally gives a substitute font, not an
    // error.
    FcPattern *match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!match)
    {
        SetText(err, errSize, "fontconfig: no font matches");
        return false;
    }
    FcChar8 *path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok)
    {
        size_t n = strlen((const char *)path);
        // The path belongs to match, which is destroyed below, so it is copied. The extra byte is
        // the terminator, which lets file.data() serve as a C string.
        file.assign((const char *)path, (const char *)path + n + 1);
        int idx = 0;
        // The index selects a face inside a collection file; a pattern without one means the first
        // face.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &idx) != FcResultMatch)
            idx = 0;
        index = idx;
    }
    else
        SetText(err, errSize, "fontconfig: matched font has no file");
    FcPatternDestroy(match);
    return ok;
}

} // namespace

Font *OpenFont(const char *face, int pixelHeight, int weight, char *err, size_t errSize)
{
    if (err && errSize)
        err[0] = 0;
    // The sign selects the meaning of the height, so only zero and magnitudes above 4096 are
    // refused.
    if (pixelHeight == 0 || pixelHeight > 4096 || pixelHeight < -4096)
    {
        SetText(err, errSize, "font size out of range");
        return nullptr;
    }
    if (!InitLibraries(err, errSize))
        return nullptr;
    std::vector<char> file;
    int index = 0;
    if (!MatchFace(face, weight, file, index, err, errSize))
        return nullptr;

    FT_Face ftFace = nullptr;
    FT_Error e = FT_New_Face(ftLibrary, file.data(), index, &ftFace);
    if (e)
    {
        SetError(err, errSize, "FT_New_Face", e);
        return nullptr;
    }

    int height = 0, ascent = 0;
    if (pixelHeight > 0 && FT_IS_SCALABLE(ftFace) && ftFace->ascender - ftFace->descender > 0)
    {
        // A positive height is the cell height: ascender plus descender fill it exactly.
        FT_Size_RequestRec req;
        req.type = FT_SIZE_REQUEST_TYPE_CELL;
        req.width = 0;
        // FreeType sizes are in 26.6 fixed point, 64 units to a pixel: 24 pixels become 1536.
        req.height = (FT_Long)pixelHeight << 6;
        req.horiResolution = 0;
        req.vertResolution = 0;
        e = FT_Request_Size(ftFace, &req);
        const double cell = (double)(ftFace->ascender - ftFace->descender);
        height = pixelHeight;
        // The ascent is the ascender's share of the cell. With ascender 1900, descender -500 and
        // height 24 it is 1900 * 24 / 2400 = 19, leaving 5 for the descent.
        ascent = (int)std::lround((double)ftFace->ascender * pixelHeight / cell);
    }
    else
    {
        // A negative height (or a face without cell metrics) is the character height.
        int em = pixelHeight < 0 ? -pixelHeight : pixelHeight;
        e = FT_Set_Pixel_Sizes(ftFace, 0, (FT_UInt)em);
        if (!e)
        {
            // Both parts round up to whole pixels so that the cell is not cut short: an ascender
            // of 912 (14.25 pixels) gives 15, a descender of -200 gives 4, and the height is 19.
            ascent = (int)((ftFace->size->metrics.ascender + 63) >> 6);
            height = ascent + (int)((-ftFace->size->metrics.descender + 63) >> 6);
        }
    }
    // Checks the result of whichever sizing call ran above; the face is not yet owned by a Font,
    // so it is released here.
    if (e)
    {
        SetError(err, errSize, "FT_Request_Size", e);
        FT_Done_Face(ftFace);
        return nullptr;
    }
    Font *f = new Font;
    f->face = ftFace;
    f->height = height;
    f->ascent = ascent;
    f->loadFlags = FT_LOAD_TARGET_MONO;
    return f;
}

void CloseFont(Font *f)
{
    if (!f)
        return;
    FT_Done_Face(f->face);
    delete f;
}

bool GetCharWidth(Font *f, int code, int *width)
{
    if (width)
        *width = 0;
    if (!f)
        return false;
    // Only the low byte counts, so a code that came from a signed char, such as -23, is measured
    // as 233.
    if (FT_Load_Char(f->face, (FT_ULong)(code & 0xFF), f->loadFlags))
        return false;
    // Adding 32 rounds the 26.6 advance to the nearest pixel: 544 (8.5 pixels) becomes 9.
    if (width)
        *width = (int)((f->face->glyph->advance.x + 32) >> 6);
    return true;
}

void GetFontMetrics(Font *f, FontMetrics *out)
{
    if (!out)
        return;
    // Clearing first means a null font yields all zeros, and the average width stays 0 if 'x'
    // can't be loaded.
    memset(out, 0, sizeof(*out));
    if (!f)
        return;
    out->height = f->height;
    out->ascent = f->ascent;
    // Derived by subtraction so that ascent and descent always add up to the height.
    out->descent = f->height - f->ascent;
    out->maxCharWidth = (int)((f->face->size->metrics.max_advance + 63) >> 6);
    int x = 0;
    if (GetCharWidth(f, 'x', &x))
        out->aveCharWidth = x;
    out->weight = (f->face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

// Returns true with an empty mask for a glyph that has only an advance, such as a space. False
// means nothing was rendered, and out is left in its default state.
bool RasterizeGlyph(Font *f, int code, GlyphBitmap *out)
{
    if (!out)
        return false;
    *out = GlyphBitmap();
    if (!f || code < 0)
        return false;
    if (FT_Load_Char(f->face, (FT_ULong)code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | f->loadFlags))
        return false;
    FT_GlyphSlot g = f->face->glyph;
    const FT_Bitmap &bm = g->bitmap;
    const int advance = (int)((g->advance.x + 32) >> 6);
    const int w = (int)bm.width, h = (int)bm.rows;
    // The lists draw only 1-bit glyphs; anything else moves the pen without a mark there too.
    if (w <= 0 || h <= 0 || !bm.buffer || bm.pixel_mode != FT_PIXEL_MODE_MONO) {
        out->advance = advance;
        return true;
    }
    const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
    // A row of w one-bit pixels needs (w + 7) / 8 bytes, 2 for a width of 10; a shorter pitch
    // would make the loop read past the row.
    if (pitch < (w + 7) / 8)
        return false;
    out->advance = advance;
    out->width = w;
    out->height = h;
    out->left = g->bitmap_left;
    out->top = g->bitmap_top;
    out->mask.assign((size_t)w * (size_t)h, 0);
    for (int r = 0; r < h; r++)
    {
        // Row r from the top, wherever the pitch's sign puts it in FreeType's buffer.
        const unsigned char *src = bm.pitch >= 0 ? bm.buffer + (size_t)r * pitch
                                                 : bm.buffer + (size_t)(h - 1 - r) * pitch;
        unsigned char *dst = &out->mask[(size_t)r * w];
        // The leftmost pixel is the high bit: column 10 is tested in byte 1 with mask 0x20. Each
        // bit widens to a full byte, 255 or 0.
        for (int c = 0; c < w; c++)
            dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
    }
    return true;
}

// Fills lists listBase to listBase + count - 1, one per code from first. The caller must have
// reserved that range.
bool BuildFontBitmapLists(Font *f, int first, int count, unsigned int listBase, char *err,
                          size_t errSize)
{
    if (err && errSize)
        err[0] = 0;
    if (!f || count <= 0 || listBase == 0)
    {
        SetText(err, errSize, "no font or no display lists");
        return false;
    }
    // glBitmap unpacks its data while the list is compiled, so these settings must hold during the
    // loop. They describe byte-aligned rows with the high bit leftmost, and the caller's own are
    // restored at the end.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    bool ok = true;
    std::vector<GLubyte> bits;
    for (int i = 0; i < count; i++)
    {
        const int code = first + i;
        FT_Error e = FT_Load_Char(f->face, (FT_ULong)code, FT_LOAD_RENDER | FT_LOAD_MONOCHROME |
                                                               f->loadFlags);
        glNewList(listBase + (unsigned)i, GL_COMPILE);
        if (e)
        {
            // Keep the list (empty) so the codes after it still draw.
            if (ok)
                SetError(err, errSize, "FT_Load_Char", e);
            // Only the first error is reported, and the function returns false even though the
            // other lists are usable.
            ok = false;
            glEndList();
            continue;
        }
        FT_GlyphSlot g = f->face->glyph;
        const FT_Bitmap &bm = g->bitmap;
        const float move = (float)((g->advance.x + 32) >> 6);
        const int w = (int)bm.width, h = (int)bm.rows;
        if (w > 0 && h > 0 && bm.buffer && bm.pixel_mode == FT_PIXEL_MODE_MONO)
        {
            // FreeType's rows go top-down, glBitmap's bottom-up.
            const int stride = (w + 7) / 8;
            const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
            bits.assign((size_t)stride * (size_t)h, 0);
            for (int r = 0; r < h; r++)
            {
                const unsigned char *src = bm.pitch >= 0 ? bm.buffer + (size_t)r * pitch
                                                         : bm.buffer + (size_t)(h - 1 - r) * pitch;
                // Copies only the stride bytes that hold pixels, dropping any padding the pitch
                // adds.
                memcpy(&bits[(size_t)(h - 1 - r) * stride], src, (size_t)stride);
            }
            // The origin is measured from the bitmap's bottom-left corner: with 12 rows and a top
            // of 9, it lies 3 rows up, so those 3 fall below the baseline. The raster position
            // then moves on by the advance, ready for the next character.
            glBitmap(w, h, (float)-g->bitmap_left, (float)(h - g->bitmap_top), move, 0.0f,
                     bits.data());
        }
        else
            glBitmap(0, 0, 0.0f, 0.0f, move, 0.0f, nullptr);
        glEndList();
    }
    glPopClientAttrib();
    return ok;
}

} // namespace plat
