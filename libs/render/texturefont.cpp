// Texture fonts: glyph boxes from an info-tree description, glyph pixels from a TGA image,
// drawn as textured quads.
#include "render/texturefont.h"

#include "vireo/gl.h"
#include <cstdio>
#include <cstring>

#include "render/texture.h"
#include "vireo/image.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/qmem.h"

// Loads a bitmap font and draws text as textured quads. Load fills a table of glyph boxes indexed
// by character code minus firstChar, then makes the texture and works out each box's texture
// coordinates; Draw needs both and returns x unchanged when either is missing. The constructor
// drops the result of Load, so a caller that must know whether the font is usable checks
// GetTexture. The registration at the end hands the class library a maker for these fonts before
// main.
DTextureFont::DTextureFont(const char *name)
    : firstChar(0), lastChar(0), glyphs(nullptr), texture(nullptr), scaleX(1.0f), scaleY(1.0f),
      spacing(0), colorValue(0xFFFFFFFFu), flags(0)
{
    if (name)
        Load(name);
    colorValue = 0xFFFFFFFFu;
}

DTextureFont::~DTextureFont()
{
    Release();
}

// Leaves both pointers null, so Load can start over on a used font and the destructor can follow
// without freeing twice.
void DTextureFont::Release()
{
    QFree(glyphs);
    glyphs = nullptr;
    delete texture;
    texture = nullptr;
}

bool DTextureFont::Load(const char *name)
{
    Release();
    firstChar = lastChar = 0;
    if (!name)
        return false;

    char path[1024];
    snprintf(path, sizeof(path), "%s.dtf", name);
    QInfo info(path);
    int first = info.GetInt("general.minchar");
    int last = info.GetInt("general.maxchar");
    // One glyph per byte value at most: an inverted or out-of-range span would mean an empty
    // table or an allocation without bound.
    if (first < 0 || last > DTEXTUREFONT_MAX_CHARS - 1 || last < first)
    {
        QWarn("DTextureFont::Load(); bad character range %d..%d in '%s'", first, last, path);
        return false;
    }
    // Both ends count: 32..126 gives 95 glyphs, and 'A' (65) lands at index 33.
    const int n = last - first + 1;
    glyphs = (DTextureGlyph *)QCalloc(sizeof(DTextureGlyph) * (size_t)n);
    if (!glyphs)
        return false;
    // Set only once the table exists. If the image fails below, the table stays: glyph sizes can
    // still be asked for, but Draw does nothing.
    firstChar = first;
    lastChar = last;
    for (int c = first; c <= last; c++)
    {
        DTextureGlyph &g = glyphs[c - first];
        char key[64];
        snprintf(key, sizeof(key), "chars.char%d.x", c);
        g.x = info.GetInt(key);
        snprintf(key, sizeof(key), "chars.char%d.y", c);
        g.y = info.GetInt(key);
        snprintf(key, sizeof(key), "chars.char%d.wid", c);
        g.width = info.GetInt(key);
        snprintf(key, sizeof(key), "chars.char%d.hgt", c);
        g.height = info.GetInt(key);
    }

    snprintf(path, sizeof(path), "%s.tga", name);
    QImage img(path, 0, 0, 0, 0);
    if (!img.IsLoaded())
        return false;
    texture = new DBitmapTexture();
    if (!texture->CreateFromBitmap(&img))
    {
        delete texture;
        texture = nullptr;
        return false;
    }

    // Coordinates are taken relative to the texture, which may be padded to powers of 2 with
    // the image in its upper left corner: the glyph boxes then still address their own pixels.
    const float W = (float)texture->GetWidth();
    const float H = (float)texture->GetHeight();
    for (int i = 0; i < n; i++)
    {
        // Boxes count y from the top while t grows upwards, so t0 is the lower edge. With H = 256,
        // y = 10 and height = 16, t0 is 1 - 25/256 = 0.902 and t1 is 1 - 10/256 = 0.961.
        DTextureGlyph &g = glyphs[i];
        g.s0 = (float)g.x / W;
        g.s1 = (float)(g.x + g.width - 1) / W;
        g.t0 = 1.0f - (float)(g.y + g.height - 1) / H;
        g.t1 = 1.0f - (float)g.y / H;
    }
    return true;
}

int DTextureFont::GetHeight(const char *) const
{
    return glyphs ? glyphs[0].height : 0;
}

int DTextureFont::GetCharWidth(int code) const
{
    const DTextureGlyph *g = GetGlyph(code);
    return g ? g->width : 0;
}

const DTextureGlyph *DTextureFont::GetGlyph(int code) const
{
    if (!glyphs || code < firstChar || code > lastChar)
        return nullptr;
    return &glyphs[code - firstChar];
}

void DTextureFont::SetColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // Red 255, green 128, blue 0, alpha 255 packs to 0xFF8000FF; Draw unpacks it in the same
    // order.
    colorValue = ((uint32_t)r << 24) | ((uint32_t)g << 16) | ((uint32_t)b << 8) | a;
}

int DTextureFont::Draw(const char *text, int x, int y, int length)
{
    if (!texture || !glyphs || !text)
        return x;
    if (length < 0)
        length = (int)strlen(text);

    // Binding and state changes must come before glBegin, since GL rejects them between glBegin
    // and glEnd.
    texture->Bind();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc((flags & DTFF_PREMULTIPLIED) ? GL_ONE : GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float k = 1.0f / 255.0f;
    glColor4f((float)(colorValue >> 24) * k, (float)((colorValue >> 16) & 255) * k,
              (float)((colorValue >> 8) & 255) * k, (float)(colorValue & 255) * k);

    glBegin(GL_QUADS);
    const int passes = (flags & DTFF_DOUBLE) ? 2 : 1;
    for (int i = 0; i < length; i++)
    {
        const int c = (signed char)text[i];
        // A character outside the table is skipped without moving x, so it leaves no gap.
        if (c < firstChar || c > lastChar)
            continue;
        const DTextureGlyph &g = glyphs[c - firstChar];
        // The scaled size is cut to whole pixels: width 9 at scale 1.5 advances 13, before the
        // unscaled spacing is added.
        const int x2 = x + (int)(scaleX * (float)g.width);
        const int y2 = y + (int)(scaleY * (float)g.height);
        // The second pass blends over the first and strengthens soft edges: a pixel with alpha 0.5
        // ends up covering 0.75 of the background.
        for (int p = 0; p < passes; p++)
        {
            glTexCoord2f(g.s0, g.t0);
            glVertex2i(x, y);
            glTexCoord2f(g.s0, g.t1);
            glVertex2i(x, y2);
            glTexCoord2f(g.s1, g.t1);
            glVertex2i(x2, y2);
            glTexCoord2f(g.s1, g.t0);
            glVertex2i(x2, y);
        }
        x = x2 + spacing;
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    return x;
}

static QGlyphFont *MakeTextureFont(const char *name)
{
    return new DTextureFont(name);
}

void DRegisterTextureFonts()
{
    QSetGlyphFontMaker(MakeTextureFont);
}

// Size-0 fonts work in every program with texture fonts, with no start-up call to forget.
[[maybe_unused]] static const bool registered = (DRegisterTextureFonts(), true);
