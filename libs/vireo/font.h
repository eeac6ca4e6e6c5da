// QFont: a screen font for the canvas. An ordinary font is rasterised into bitmap display lists,
// one per printable ASCII character; a font of size 0 wraps a texture font of the same name.
#ifndef VIREO_FONT_H
#define VIREO_FONT_H

#include <cstdint>

#include "vireo/object.h"

class QGlyphFont;
class QGLContext;
namespace plat {
struct Font;
}

// The metrics a font answers after Create, in pixels.
struct QTextMetric
{
    int32_t tmHeight;  // cell height: ascent + descent
    int32_t tmAscent;  // baseline below the top of the cell
    int32_t tmDescent;
    int32_t tmAveCharWidth;
    int32_t tmMaxCharWidth;
    int32_t tmWeight;
};

// Display lists a font reserves: one per byte value, so any byte of a text calls one of the
// font's own lists. Glyphs exist for the printable codes 32..127; the other lists stay empty.
const int QFONT_LISTS = 256;
const int QFONT_FIRST_GLYPH = 32;
const int QFONT_GLYPHS = 96;

// Where one glyph of a screen font sits in the font's glyph texture and how it is placed: the
// texels x .. x + width - 1, y .. y + height - 1 (rows bottom-up) go to the pixels whose
// bottom-left corner is `left` right of the pen and `top - height` above the baseline.
struct QFontGlyph
{
    int16_t x, y;
    int16_t width, height;
    int16_t left, top;
    int16_t advance;
};

class QFont : public QObject
{
public:
    // Stores the face name and values; nothing is built until Create.
    QFont(const char *face, int size, int arg2 = 0, int style = 0, int arg3 = 0);
    ~QFont() override;
    const char *ClassName() const override { return "font"; }

    // Builds the font: a texture font for size 0, otherwise the face's glyphs as display lists in
    // the given context, which the caller shares with every window that draws the font. Without
    // one, the application's main window's context, else the current one.
    bool Create(QGLContext *shared = nullptr);

    // Line height (cell height, or the texture font's height).
    int GetHeight() const;
    // Top of the cell to the baseline (the texture font's height for a texture font).
    int GetAscent() const;
    // Character code n is drawn by display list base + n.
    uint32_t GetListBase() const { return listBase; }
    // Advance width of one byte value; 0 for bytes without a glyph (they draw nothing).
    int GetWidth(int c) const;
    // Sum of the advance widths of the first length bytes (-1: the whole string).
    int GetWidth(const char *text, int length = -1) const;

    // The glyph texture built beside the lists (0 where the platform gives no glyph masks or the
    // glyphs do not fit one texture: text then draws through the lists), its size in texels, and
    // the glyph of one byte value (null for bytes without a glyph).
    uint32_t GetGlyphTexture() const { return glyphTexture; }
    int GetGlyphTextureWidth() const { return glyphTextureW; }
    int GetGlyphTextureHeight() const { return glyphTextureH; }
    const QFontGlyph *GetGlyph(int c) const;

    QGlyphFont *GetTextureFont() const { return textureFont; }
    const char *GetFaceName() const { return faceName; }
    int GetSize() const { return size; }
    int GetStyle() const { return style; }
    const QTextMetric &GetTextMetric() const { return tm; }
    // The weight used for a style index 0..4 (other indices: 0, the face's default weight).
    static int StyleWeight(int style);

private:
    bool BuildGlyphTexture();

    void *buffer;             // 4 bytes, allocated zeroed
    QGlyphFont *textureFont;
    plat::Font *handle;       // the rasterised face, or null
    QTextMetric tm;
    char *faceName;
    int32_t size;
    int32_t arg2;
    int32_t style;
    int32_t arg3;
    int32_t word100a, word100b;
    uint32_t listBase;
    uint32_t glyphTexture;
    int glyphTextureW, glyphTextureH;
    QFontGlyph glyphs[QFONT_GLYPHS];
};

#endif
