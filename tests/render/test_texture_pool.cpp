// Power-of-2 rounding, texture bookkeeping before creation, and the texture pool.
#include "render/texture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Zero and negative inputs give 1, exact powers come back unchanged, and anything between goes up
// to the next power, so 100 becomes 128.
TEST(QNearestPowerOf2, Table)
{
    struct
    {
        int n, want;
    } cases[] = {
        {INT_MIN, 1}, {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {100, 128},
        {1000, 1024}, {(1 << 29) + 1, 1 << 30}, {1 << 30, 1 << 30},
        // Beyond the largest int power of 2 the answer stops there instead of overflowing.
        {(1 << 30) + 1, 1 << 30}, {INT_MAX, 1 << 30},
    };
    for (auto &c : cases)
        EXPECT_EQ(QNearestPowerOf2(c.n, 0), c.want) << "n=" << c.n;
}

TEST(QNearestPowerOf2, RoundingFlagReportsAndStillRoundsUp)
{
    // Capturing has to start before the call, because GetCapturedStderr returns only what was
    // written since then.
    CaptureStderr();
    EXPECT_EQ(QNearestPowerOf2(3, 1), 4);
    EXPECT_NE(GetCapturedStderr().find("QNearestPowerOf2(); rounding not yet implemented"),
              std::string::npos);
}

TEST(DTexture, DefaultsAndClassIds)
{
    DTexture t;
    DCubeMap c;
    DBitmapTexture b;
    EXPECT_STREQ(t.ClassName(), "texture2D");
    EXPECT_STREQ(c.ClassName(), "cubemap");
    EXPECT_STREQ(b.ClassName(), "bitmapTexture");
    EXPECT_EQ(t.GetTarget(), (GLenum)GL_TEXTURE_2D);
    EXPECT_EQ(c.GetTarget(), (GLenum)GL_TEXTURE_CUBE_MAP);
    // The whole flag word is compared, so an additional default flag would fail here too.
    EXPECT_EQ(t.GetFlags(), (uint32_t)DTF_MIPMAP);
    EXPECT_EQ(t.GetMinFilter(), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(t.GetMagFilter(), GL_LINEAR);
    EXPECT_EQ(t.GetWrapR(), GL_REPEAT);
    // OpenGL never hands out 0 as a generated texture name, so 0 can stand for no texture yet.
    EXPECT_EQ(t.GetTexID(), 0u);
}

TEST(DTexture, SecondSetSizeRefusedAndMipmapChoiceBeforeCreation)
{
    DTexture t;
    t.SetSize(64, 32);
    CaptureStderr();
    t.SetSize(128, 128);
    EXPECT_NE(GetCapturedStderr().find("DTexture::SetSize() called twice for the same object"),
              std::string::npos);
    // The refused call must leave the first size, 64 x 32, untouched.
    EXPECT_EQ(t.GetWidth(), 64);
    EXPECT_EQ(t.GetHeight(), 32);

    t.EnableMipmap(false);
    EXPECT_FALSE(t.IsMipmapped());
    t.EnableMipmap(true);
    EXPECT_TRUE(t.IsMipmapped());
}

TEST(DTexturePool, FindIsExactAndFirstAddWins)
{
    DTexturePool pool;
    DTexture a, b;
    EXPECT_TRUE(pool.Add("wheel.tga", &a));
    // True therefore means that the name is present, not that this pointer was stored; Find below
    // must still give &a.
    EXPECT_TRUE(pool.Add("wheel.tga", &b)); // known name: true, nothing stored
    EXPECT_EQ(pool.GetCount(), 1);
    EXPECT_EQ(pool.Find("wheel.tga"), &a);
    EXPECT_EQ(pool.Find("Wheel.tga"), nullptr);
    EXPECT_EQ(pool.Find("wheel"), nullptr);
    EXPECT_EQ(pool.Find(nullptr), nullptr);
    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.Find("wheel.tga"), nullptr);
}

TEST(DTexturePool, CapacityOf3000)
{
    DTexturePool pool;
    // Declared after the pool, t is destroyed first, so the pool's destructor must neither delete
    // nor read the textures it was given.
    DTexture t;
    // Names tex0 to tex2999 fill the pool exactly, which makes tex3000 the first one too many.
    // ASSERT stops at the first failed Add.
    for (int i = 0; i < 3000; i++)
        ASSERT_TRUE(pool.Add(("tex" + std::to_string(i)).c_str(), &t));
    CaptureStderr();
    EXPECT_FALSE(pool.Add("tex3000", &t));
    EXPECT_NE(GetCapturedStderr().find("DTexturePool:Add(); max reached (3000)"), std::string::npos);
    // This holds only if the name is looked up before the capacity is checked.
    EXPECT_TRUE(pool.Add("tex0", &t)); // known names still answer true when full
    EXPECT_EQ(pool.GetCount(), 3000);
}

// These are values of a shared global, so a test that changes them in the same process must put
// them back.
TEST(DLibSettings, StartsWithSharingOffAndAPool)
{
    EXPECT_FALSE(dlibSettings.ShareTextures());
    // ASSERT rather than EXPECT, since the next line dereferences the pointer.
    ASSERT_NE(dlibSettings.texturePool, nullptr);
    EXPECT_EQ(dlibSettings.texturePool->GetCapacity(), 3000);
    EXPECT_EQ(dlibSettings.defaultEnvMap, nullptr);
    EXPECT_EQ(dlibSettings.shaderRender, nullptr);
}
