// DTextureFont: text drawn as textured quads from one image holding every glyph. A font named N
// is described by "N.dtf" (an info tree) and takes its glyphs from "N.tga".
#ifndef RENDER_TEXTUREFONT_H
#define RENDER_TEXTUREFONT_H

#include <cstdint>

#include "vireo/glyphfont.h"

class DBitmapTexture;

// One glyph: its box in the image (pixels, y from the top) and its texture coordinates.
struct DTextureGlyph
{
    int32_t x, y, width, height;
    float s0, t0, s1, t1;
};

// Flag bits of a texture font.
enum
{
    DTFF_PREMULTIPLIED = 1, // colours are premultiplied by alpha: blend with source factor one
    DTFF_DOUBLE = 2,        // draw every glyph quad twice
};

// The largest number of characters a description may declare (one per byte value).
const int DTEXTUREFONT_MAX_CHARS = 256;

class DTextureFont : public QGlyphFont
{
public:
    explicit DTextureFont(const char *name = nullptr);
    ~DTextureFont() override;

    // Reads the description and the glyph image; false when the font cannot be used.
    bool Load(const char *name);
    // Height of the first character's glyph.
    int GetHeight(const char *text = nullptr) const override;
    // Width of the glyph of a character code; 0 outside the table.
    int GetCharWidth(int code) const override;
    // Draws the first length characters (-1: the whole text) with their lower edge at y in GL
    // window coordinates; returns the x after the last character.
    int Draw(const char *text, int x, int y, int length = -1) override;

    // Colour as red, green, blue, alpha bytes.
    void SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Colour as a packed word: red in the top byte, alpha in the low byte.
    void SetColorValue(uint32_t rgba) override { colorValue = rgba; }
    uint32_t GetColorValue() const { return colorValue; }

    void SetScale(float sx, float sy) { scaleX = sx; scaleY = sy; }
    void SetSpacing(int s) { spacing = s; }
    void SetFlags(uint32_t f) { flags = f; }
    uint32_t GetFlags() const { return flags; }

    int GetFirstChar() const { return firstChar; }
    int GetLastChar() const { return lastChar; }
    // The glyph of a character code, or null outside the table.
    const DTextureGlyph *GetGlyph(int code) const;
    DBitmapTexture *GetTexture() const { return texture; }

private:
    void Release();

    int32_t firstChar, lastChar;
    DTextureGlyph *glyphs;
    DBitmapTexture *texture;
    float scaleX, scaleY;
    int32_t spacing;
    uint32_t colorValue;
    uint32_t flags;

    DTextureFont(const DTextureFont &) = delete;
    DTextureFont &operator=(const DTextureFont &) = delete;
};

// Makes texture fonts the fonts of size 0 of the class library (QFont). Any program that links
// this file has them registered before main; the call is for programs that want to say so.
void DRegisterTextureFonts();

#endif
