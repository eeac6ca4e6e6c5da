// Texture upload: power-of-2 padding with the picture in the upper left, mipmaps, and bitmaps
// that cannot become textures.
#include "drawing_window.h"

#include "render/texture.h"
#include "vireo/bitmap.h"

#include "vireo/gl.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A picture whose pixel (x, y from the top) is (x, y, 7, 255).
void Fill(QBitMap &bm)
{
    for (int y = 0; y < bm.GetHeight(); y++)
        for (int x = 0; x < bm.GetWidth(); x++)
        {
            // The row index is flipped because bitmap rows count from the bottom: in a 50-row
            // picture, y = 0 from the top is written to row 49.
            uint8_t *p = bm.PixelAddress(x, bm.GetHeight() - 1 - y);
            p[0] = (uint8_t)x;
            p[1] = (uint8_t)y;
            p[2] = 7;
            p[3] = 255;
        }
}

// Reads one mipmap level back as tightly packed RGBA, bottom row first. The texture stays bound
// afterwards, and the tests' later glGet calls depend on that.
std::vector<uint8_t> TexImage(DTexture &t, int level = 0)
{
    t.Bind();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    // Widening w first makes the whole product size_t arithmetic instead of int.
    std::vector<uint8_t> px((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

class Texture : public DrawingWindowTest
{
};

} // namespace

TEST_F(Texture, OddSizedPictureIsPaddedIntoTheUpperLeft)
{
    for (bool mip : {true, false})
    {
        SCOPED_TRACE(mip ? "mipmapped" : "single level");
        QBitMap bm(32, 100, 50, 0);
        Fill(bm);
        DBitmapTexture tex;
        tex.EnableMipmap(mip);
        ASSERT_TRUE(tex.CreateFromBitmap(&bm));
        ASSERT_NE(tex.GetTexID(), 0u);
        // Each side is rounded up on its own to the next power of 2: 100 to 128 and 50 to 64.
        EXPECT_EQ(tex.GetWidth(), 128);
        EXPECT_EQ(tex.GetHeight(), 64);

        std::vector<uint8_t> px = TexImage(tex);
        ASSERT_EQ(px.size(), (size_t)128 * 64 * 4);
        int wrong = 0;
        for (int y = 0; y < 64; y++) // from the top
            for (int x = 0; x < 128; x++)
            {
                // Undoes GL's bottom-up order: the top line, y = 0, is row 63 of the read-back and
                // starts at byte 63 * 128 * 4 = 32256.
                const uint8_t *p = &px[((size_t)(63 - y) * 128 + x) * 4];
                bool inside = x < 100 && y < 50;
                // Padding has to be zero in all four channels, alpha included.
                uint8_t want[4] = {0, 0, 0, 0};
                if (inside)
                {
                    want[0] = (uint8_t)x;
                    want[1] = (uint8_t)y;
                    want[2] = 7;
                    want[3] = 255;
                }
                // Mismatches are counted so that a bad upload gives one failure, not up to 8192.
                if (p[0] != want[0] || p[1] != want[1] || p[2] != want[2] || p[3] != want[3])
                    wrong++;
            }
        EXPECT_EQ(wrong, 0);

        GLint w1 = 0;
        // Asks about the texture TexImage left bound. Level 1 is half of 128 when mipmapped; a
        // level that was never defined reports width 0.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &w1);
        EXPECT_EQ(w1, mip ? 64 : 0);
    }
}

TEST_F(Texture, PowerOf2PictureKeepsItsSizeAndSettings)
{
    QBitMap bm(32, 64, 16, 0);
    Fill(bm);
    DBitmapTexture tex;
    // Set before the texture exists, so the filter must be remembered and applied by the creation.
    tex.SetMinFilter(GL_NEAREST);
    ASSERT_TRUE(tex.CreateFromBitmap(&bm));
    EXPECT_EQ(tex.GetWidth(), 64);
    EXPECT_EQ(tex.GetHeight(), 16);
    std::vector<uint8_t> px = TexImage(tex);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 15); // the bottom row is the picture's last row
    GLint f = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &f);
    EXPECT_EQ(f, GL_NEAREST);

    tex.SetWrap(GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &f);
    EXPECT_EQ(f, GL_CLAMP_TO_EDGE);

    CaptureStderr();
    // Mipmapping was not turned off before creation, so this late call must only warn and leave
    // the flag on.
    tex.EnableMipmap(false);
    EXPECT_NE(GetCapturedStderr().find("DTexture:EnableMipmap() called after creation"),
              std::string::npos);
    EXPECT_TRUE(tex.IsMipmapped());
}

TEST_F(Texture, UnusableBitmapsAreRefusedWithAWarning)
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    // One pixel over the driver's limit in width only; a height of 1 keeps the bitmap small.
    QBitMap wide(32, max + 1, 1, 0);
    QBitMap empty(32, 0, 0, 0);
    QBitMap *cases[] = {&wide, &empty, nullptr};
    for (QBitMap *bm : cases)
    {
        // A fresh texture for each case, so an ID of 0 shows that this refusal left no GL object
        // behind.
        DBitmapTexture tex;
        CaptureStderr();
        EXPECT_FALSE(tex.CreateFromBitmap(bm));
        EXPECT_NE(GetCapturedStderr().find("** Warning: DBitmapTexture::CreateFromBitmap()"),
                  std::string::npos);
        EXPECT_EQ(tex.GetTexID(), 0u);
    }
}

TEST_F(Texture, CreateMakesEmptyStorageOfTheSetSize)
{
    DTexture t;
    t.SetSize(32, 8);
    // Has to come before Create(), since a later call is refused with a warning.
    t.EnableMipmap(false);
    t.Create();
    ASSERT_NE(t.GetTexID(), 0u);
    EXPECT_EQ(t.GetGLContext(), QGLContext::GetCurrent());
    GLint w = 0, h = 0;
    // There is no Bind() here: the query relies on Create() leaving the new texture bound.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 8);
}
