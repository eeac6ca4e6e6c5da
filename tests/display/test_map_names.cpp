// A picture chosen anywhere for a layer's map: the map name stored for it, saved into the shader
// file and loaded again, must show that very picture. Each picture is one colour of its own, so
// a name that reaches another file (or none: a red stub) shows in the layer's texture.
#include "drawing_window.h"

#include "core/document.h"
#include "core/layer_ops.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"

#include <filesystem>
#include <string>

#include "support/testfs.h"

namespace {

namespace fs = std::filesystem;

class MapNames : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        dir = TempDir();
        oldCwd = fs::current_path().string();
    }
    void TearDown() override
    {
        testfs::ChangeDir(oldCwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A 2x2 picture of one colour, its folders made as needed.
    void Picture(const std::string &rel, uint32_t rgb)
    {
        fs::create_directories(fs::path(dir + "/" + rel).parent_path());
        ASSERT_TRUE(testfs::WriteFile(dir + "/" + rel,
                                      testfs::SolidTGA(2, 2, (uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb)));
    }

    std::string dir, oldCwd;
};

} // namespace

TEST_F(MapNames, ChosenPictureIsWhatTheSavedFileShows)
{
    // The mod is dir/mod, the current directory; the shader file is mod/models/edit.shd.
    Picture("mod/models/paint.tga", 0x102030);
    Picture("mod/images/chassis.tga", 0x204060);
    Picture("mod/top.tga", 0x306090);
    Picture("outside/pics/far.tga", 0x4080c0);
    Picture("lib/models/OBJ/spider.tga", 0x50a0f0);
    Picture("mod/models/OBJ/spider.tga", 0x00ff00); // the file a name cut at "/models/" reaches
    fs::create_directory_symlink(dir + "/mod/images", dir + "/linked");
    ASSERT_TRUE(testfs::WriteFile(dir + "/mod/models/edit.shd", "shader_body\n{\n\tlayer0\n\t{\n\t\tmap=paint.tga\n\t}\n}\n"));
    ASSERT_TRUE(testfs::ChangeDir(dir + "/mod"));

    std::string backslashed = dir + "/mod/images/chassis.tga";
    for (char &c : backslashed)
        c = c == '/' ? '\\' : c;
    struct Case
    {
        std::string chosen;
        const char *word;
        uint32_t rgb;
    };
    const Case cases[] = {
        {dir + "/mod/models/paint.tga", "paint.tga", 0x102030},
        {dir + "/mod/images/chassis.tga", "../images/chassis.tga", 0x204060},
        {dir + "/mod/top.tga", "../top.tga", 0x306090},
        {dir + "/outside/pics/far.tga", "../../outside/pics/far.tga", 0x4080c0},
        {dir + "/lib/models/OBJ/spider.tga", "../../lib/models/OBJ/spider.tga", 0x50a0f0},
        {dir + "/linked/chassis.tga", "../images/chassis.tga", 0x204060}, // named inside the mod
        {backslashed, "../images/chassis.tga", 0x204060},
        {"images/chassis.tga", "../images/chassis.tga", 0x204060}, // relative to the mod's root
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.chosen);
        DShaderRender queue;
        ShaderDocument doc;
        std::string error;
        ASSERT_TRUE(doc.Load("models/edit.shd", &queue, error)) << error;
        const std::string word = MapWordFor(c.chosen.c_str(), doc.GetFolder());
        EXPECT_EQ(word, c.word);
        DShaderState before = doc.State(0), after = before;
        after.map[0] = word.c_str();
        ASSERT_TRUE(doc.Edit(0, before, after, "Map"));
        ASSERT_TRUE(doc.Save(error)) << error;

        // Read back by another form of the path: the same shader, showing the chosen picture.
        DShaderRender again;
        ShaderDocument reread;
        ASSERT_TRUE(reread.Load((dir + "/mod/models/edit.shd").c_str(), &again, error)) << error;
        ASSERT_EQ(reread.GetShaderCount(), 1);
        DShader *s = reread.GetShader(0);
        EXPECT_STREQ(s->GetName(), "models/body");
        ASSERT_NE(s->layer[0].texture, nullptr);
        EXPECT_EQ(TexturePixel(s->layer[0].texture->GetTexID()), c.rgb);
        EXPECT_EQ(TexturePixel(doc.GetShader(0)->layer[0].texture->GetTexID()), c.rgb) << "the edited layer";
    }
}

// Save as into other folders: the new file holds the text with the edits, its map words name the
// same pictures from the new folder, undo still shows the right pictures, and the old file is
// left as it was.
TEST_F(MapNames, SaveAsRewritesMapWordsForTheNewFolder)
{
    Picture("mod/models/paint.tga", 0x102030);
    Picture("mod/images/chassis.tga", 0x204060);
    const std::string original = "; the car\nshader_body\n{\n\tlayer0\n\t{\n\t\tmap=paint.tga\n\t}\n"
                                 "\tlayer1\n\t{\n\t\tmap=$cubemap0\n\t}\n}\n";
    ASSERT_TRUE(testfs::WriteFile(dir + "/mod/models/edit.shd", original));
    ASSERT_TRUE(testfs::ChangeDir(dir + "/mod"));
    fs::create_directories(dir + "/mod/variants/red");

    struct Case
    {
        std::string target;
        const char *paintWord, *chassisWord;
    };
    const Case cases[] = {
        {"models/copy.shd", "paint.tga", "../images/chassis.tga"},
        {dir + "/mod/variants/red/edit.shd", "../../models/paint.tga", "../../images/chassis.tga"},
        {"edit.shd", "models/paint.tga", "images/chassis.tga"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        DShaderRender queue;
        ShaderDocument doc;
        std::string error;
        ASSERT_TRUE(doc.Load("models/edit.shd", &queue, error)) << error;
        DShaderState before = doc.State(0), after = before;
        after.map[0] = "../images/chassis.tga";
        ASSERT_TRUE(doc.Edit(0, before, after, "Map"));

        ASSERT_TRUE(doc.SaveAs(c.target.c_str(), error)) << error;
        EXPECT_FALSE(doc.IsChanged());
        EXPECT_EQ(std::string(doc.GetPath()), c.target);
        EXPECT_EQ(testfs::ReadFile(dir + "/mod/models/edit.shd"), original) << "the old file is untouched";
        std::string written = testfs::ReadFile(c.target);
        EXPECT_NE(written.find("; the car"), std::string::npos) << written;
        EXPECT_NE(written.find(std::string("map=") + c.chassisWord), std::string::npos) << written;
        EXPECT_NE(written.find("map=$cubemap0"), std::string::npos) << written;

        // Read back: the chosen picture; undone in the document: the first picture, named from the
        // new folder, and a save writes that word.
        DShaderRender again;
        ShaderDocument reread;
        ASSERT_TRUE(reread.Load(c.target.c_str(), &again, error)) << error;
        EXPECT_EQ(TexturePixel(reread.GetShader(0)->layer[0].texture->GetTexID()), 0x204060u);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(TexturePixel(doc.GetShader(0)->layer[0].texture->GetTexID()), 0x102030u);
        ASSERT_TRUE(doc.Save(error)) << error;
        written = testfs::ReadFile(c.target);
        EXPECT_NE(written.find(std::string("map=") + c.paintWord), std::string::npos) << written;
    }

    // A file that cannot be written changes nothing.
    DShaderRender queue;
    ShaderDocument doc;
    std::string error;
    ASSERT_TRUE(doc.Load("models/edit.shd", &queue, error)) << error;
    EXPECT_FALSE(doc.SaveAs((dir + "/no/such/folder/x.shd").c_str(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_STREQ(doc.GetPath(), "models/edit.shd");
    EXPECT_STREQ(doc.State(0).map[0].GetText(), "paint.tga");
}
