// QGlyphFont: a font drawn by a library above this one (the texture fonts of the 3D library).
// A QFont of size 0 wraps one, made by the maker that library registers, and the canvas draws
// through it; this library itself knows only the few calls below.
#ifndef VIREO_GLYPHFONT_H
#define VIREO_GLYPHFONT_H

#include <cstdint>

class QGlyphFont
{
public:
    virtual ~QGlyphFont() {}
    // Line height of the font.
    virtual int GetHeight(const char *text = nullptr) const = 0;
    // Advance width of one character code; 0 for a code without a glyph.
    virtual int GetCharWidth(int code) const = 0;
    // Colour as a packed word: red in the top byte, alpha in the low byte.
    virtual void SetColorValue(uint32_t rgba) = 0;
    // Draws the first length characters (-1: the whole text) with their lower edge at y in GL
    // window coordinates; returns the x after the last character.
    virtual int Draw(const char *text, int x, int y, int length = -1) = 0;
};

// Makes the glyph font of a name (it may fail to load and then draws nothing); null when it
// cannot be made at all.
typedef QGlyphFont *(*QGlyphFontMaker)(const char *name);

// Registers the maker of size-0 fonts; null removes it. The last registration wins.
void QSetGlyphFontMaker(QGlyphFontMaker maker);
// A glyph font from the registered maker, or null when none is registered.
QGlyphFont *QMakeGlyphFont(const char *name);

#endif
