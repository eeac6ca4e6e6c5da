// Size-0 fonts come from the registered glyph-font maker; the class library needs no other.
#include "vireo/font.h"
#include "vireo/glyphfont.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Answers width = code for codes 'a'..'z' and remembers the name it was made for.
class FakeGlyphs : public QGlyphFont
{
public:
    explicit FakeGlyphs(const char *n) : name(n) {}
    int GetHeight(const char *) const override { return 11; }
    int GetCharWidth(int code) const override { return code >= 'a' && code <= 'z' ? code : 0; }
    void SetColorValue(uint32_t) override {}
    int Draw(const char *, int x, int, int) override { return x; }
    std::string name;
};

QGlyphFont *MakeFake(const char *name)
{
    return new FakeGlyphs(name);
}

TEST(GlyphFont, SizeZeroFontsNeedAMakerAndAnswerThroughIt)
{
    QSetGlyphFontMaker(nullptr);
    QFont none("tf", 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.Create());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(none.GetTextureFont(), nullptr);
    EXPECT_EQ(none.GetHeight(), 0);

    QSetGlyphFontMaker(MakeFake);
    QFont f("fonts/tf", 0);
    ASSERT_TRUE(f.Create());
    ASSERT_NE(f.GetTextureFont(), nullptr);
    EXPECT_EQ(static_cast<FakeGlyphs *>(f.GetTextureFont())->name, "fonts/tf");
    EXPECT_EQ(f.GetListBase(), 0u); // no display lists, no GL context needed
    EXPECT_EQ(f.GetHeight(), 11);
    EXPECT_EQ(f.GetAscent(), 11);
    EXPECT_EQ(f.GetWidth("ab"), 'a' + 'b');
    // Bytes above 127 reach the glyph font as negative codes, as texture fonts index them.
    EXPECT_EQ(f.GetWidth(0xE9), 0);
    QSetGlyphFontMaker(nullptr);
}

} // namespace
