// Shader map textures owned by the registry: one picture used by two layers is read once, a
// picture changed on disk goes into the same texture object, a broken file keeps the last good
// picture, a missing file's stub is filled once the file appears, and nothing outlives the
// registry.
#include "drawing_window.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "render/texture_registry.h"

#include "vireo/gl.h"
#include <cstdio>
#include <string>

#include "support/testfs.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Writes an uncompressed 24-bit TGA of one colour, through a temporary renamed into place as
// editors save.
void WriteTGA(const std::string &path, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    ASSERT_TRUE(testfs::SaveRenamed(path, testfs::SolidTGA(w, h, r, g, b))) << path;
}

// The texture's first pixel as 0xRRGGBB.
uint32_t FirstPixel(DTexture *t)
{
    return DrawingWindowTest::TexturePixel(t->GetTexID());
}

class TextureRegistry : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        dir = TempDir();
    }
    void TearDown() override
    {
        dlibSettings.textureRegistry = nullptr;
    }
    std::string dir;
};

TEST_F(TextureRegistry, TwoLayersShareOneTextureThatReloadsInPlace)
{
    const std::string pic = dir + "/paint.tga";
    WriteTGA(pic, 4, 4, 255, 0, 0);
    FILE *f = fopen((dir + "/edit.shd").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("shader_a\n{\n layer0\n {\n  map=paint.tga\n }\n layer1\n {\n  map=paint.tga\n  blendfunc=add\n }\n"
          " layer2\n {\n  map=paint.tga\n  mipmap=0\n  blendfunc=add\n }\n}\n",
          f);
    fclose(f);

    DTextureRegistry registry;
    dlibSettings.textureRegistry = &registry;
    DShaderRender queue;
    queue.LoadShaders((dir + "/edit.shd").c_str());
    ASSERT_EQ(queue.GetShaderCount(), 1);
    DShader *s = queue.GetShader(0);
    ASSERT_EQ(s->layerCount, 3);
    DTexture *t0 = s->layer[0].texture, *t2 = s->layer[2].texture;
    EXPECT_EQ(s->layer[1].texture, t0);
    EXPECT_NE(t2, t0); // sampled without mipmaps: its own object of the same file
    EXPECT_EQ(registry.GetCount(), 2);
    EXPECT_EQ(registry.GetPaths(), std::vector<std::string>({dir + "/paint.tga"}));
    const GLuint id0 = t0->GetTexID(), id2 = t2->GetTexID();
    EXPECT_EQ(FirstPixel(t0), 0xff0000u);

    // A new picture of another size, saved by renaming: the same objects show it.
    WriteTGA(pic, 8, 2, 0, 0, 255);
    ASSERT_TRUE(registry.Reload((dir + "/./paint.tga").c_str()));
    for (DTexture *t : {t0, t2})
    {
        EXPECT_EQ(t->GetWidth(), 8);
        EXPECT_EQ(t->GetHeight(), 2);
        EXPECT_EQ(FirstPixel(t), 0x0000ffu);
    }
    EXPECT_EQ(t0->GetTexID(), id0);
    EXPECT_EQ(t2->GetTexID(), id2);
    EXPECT_EQ(registry.GetCount(), 2);

    // A file caught half-written is refused and the last good picture stays.
    f = fopen(pic.c_str(), "wb");
    fwrite("\0\0\2", 1, 3, f);
    fclose(f);
    CaptureStderr();
    EXPECT_FALSE(registry.Reload(pic.c_str()));
    EXPECT_NE(GetCapturedStderr().find("keeping the picture it had"), std::string::npos);
    EXPECT_EQ(FirstPixel(t0), 0x0000ffu);
    EXPECT_EQ(t0->GetWidth(), 8);
    EXPECT_FALSE(registry.Reload((dir + "/unknown.tga").c_str()));
}

TEST_F(TextureRegistry, MapNamedWithOtherCaseAndSeparatorsReadsTheFileUnderItsOwnName)
{
    // A mod made on Windows: the shader file names "Images\Paint.TGA" for images/paint.tga.
    ASSERT_TRUE(testfs::MakeDir(dir + "/images"));
    WriteTGA(dir + "/images/paint.tga", 4, 2, 0, 255, 0);
    FILE *f = fopen((dir + "/edit.shd").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("shader_a\n{\n layer0\n {\n  map=Images\\Paint.TGA\n }\n layer1\n {\n  map=images/PAINT.tga\n"
          "  blendfunc=add\n }\n}\n",
          f);
    fclose(f);

    DTextureRegistry registry;
    dlibSettings.textureRegistry = &registry;
    DShaderRender queue;
    CaptureStderr();
    queue.LoadShaders((dir + "/edit.shd").c_str());
    std::string log = GetCapturedStderr();
    ASSERT_EQ(queue.GetShaderCount(), 1);
    DShader *s = queue.GetShader(0);
    ASSERT_EQ(s->layerCount, 2);
    // One texture of the file, warned about once, with both names.
    EXPECT_EQ(s->layer[1].texture, s->layer[0].texture);
    EXPECT_EQ(s->layer[0].texture->GetWidth(), 4);
    EXPECT_EQ(FirstPixel(s->layer[0].texture), 0x00ff00u);
    // Both names as the loader reaches them (the folder may be spelt from the working folder).
    const std::string folder = std::filesystem::path(dir).filename().string();
    const size_t named = log.find("/Images\\Paint.TGA' names the file '");
    EXPECT_NE(named, std::string::npos) << log;
    EXPECT_NE(log.find(folder + "/images/paint.tga' with other letter case", named), std::string::npos) << log;
    EXPECT_EQ(log.find("names the file"), log.rfind("names the file")) << log;
    EXPECT_EQ(log.find("red stub"), std::string::npos) << log;
    // Watched and reloaded under the file's own name.
    EXPECT_EQ(registry.GetPaths(), std::vector<std::string>({dir + "/images/paint.tga"}));
    WriteTGA(dir + "/images/paint.tga", 4, 2, 0, 0, 255);
    ASSERT_TRUE(registry.Reload((dir + "/images/paint.tga").c_str()));
    EXPECT_EQ(FirstPixel(s->layer[0].texture), 0x0000ffu);
}

TEST_F(TextureRegistry, MissingPictureIsStubbedUntilItAppearsAndNothingOutlivesTheRegistry)
{
    const std::string pic = dir + "/late.tga";
    GLuint ids[2] = {0, 0};
    {
        DTextureRegistry registry;
        CaptureStderr();
        DTexture *t = registry.Acquire(pic.c_str(), true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        EXPECT_NE(GetCapturedStderr().find("Can't load map '" + pic + "'; creating red stub image"),
                  std::string::npos);
        EXPECT_EQ(FirstPixel(t), 0xff0000u);
        EXPECT_EQ(t->GetWidth(), 1);
        EXPECT_TRUE(registry.Has(pic.c_str()));

        WriteTGA(pic, 2, 2, 0, 255, 0);
        ASSERT_TRUE(registry.Reload(pic.c_str()));
        EXPECT_EQ(FirstPixel(t), 0x00ff00u);
        EXPECT_EQ(t->GetWidth(), 2);
        ids[0] = t->GetTexID();
        ids[1] = registry.Acquire(pic.c_str(), false, GL_NEAREST, GL_NEAREST)->GetTexID();
        EXPECT_EQ(registry.GetCount(), 2);
        for (GLuint id : ids)
            EXPECT_TRUE(glIsTexture(id));
    }
    for (GLuint id : ids)
        EXPECT_FALSE(glIsTexture(id));
}

} // namespace
