// The maker of size-0 fonts, registered by the library that draws them.
#include "vireo/glyphfont.h"

// Constant-initialised, so a registration made by another file's static initialiser is never
// overwritten by this one's.
static QGlyphFontMaker glyphFontMaker = nullptr;

void QSetGlyphFontMaker(QGlyphFontMaker maker)
{
    glyphFontMaker = maker;
}

QGlyphFont *QMakeGlyphFont(const char *name)
{
    return glyphFontMaker ? glyphFontMaker(name) : nullptr;
}
