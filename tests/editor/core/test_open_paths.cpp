// What the editor opens for the paths of its command line: the mod folder it works in, the mod's
// settings, the model and the shader file, however the paths are spelled.
#include "core/open_paths.h"

#include "support/testfs.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class OpenPathsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        root = testfs::MakeTempDir("lacquer_open_");
        ASSERT_FALSE(root.empty());
        for (const char *f : {"mod/models/car.kmf", "mod/models/edit.shd", "mod/models/other.shd",
                              "mod/models/paint.kmf", "mod/models/paint.shd", "bare/car/body.kmf",
                              "bare/car/body2.kmf", "bare/car/body2.shd", "loose/x.shd", "imported/models/edit.kmf",
                              "imported/models/edit.shd", "readme.txt"})
            Make(f, "");
        Make("mod/lacquer.ini", "prefs\n{\n  model=models/car.kmf\n  size=4\n}\n");
        fs::create_directories(root + "/empty");
        Make("new/lacquer.ini", "prefs\n{\n  model=car.kmf\n}\n");
        Make("new/car.kmf", "");
        std::error_code ec;
        fs::create_symlink(root + "/mod/models/paint.kmf", root + "/linked.kmf", ec);
        fs::create_directory_symlink(root + "/mod", root + "/modlink", ec);
        links = !ec;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Make(const std::string &rel, const std::string &text)
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        ASSERT_TRUE(testfs::WriteFile(root + "/" + rel, text));
    }
    std::string root;
    bool links = false;
};

TEST_F(OpenPathsTest, EachKindOfPathOpensItsFiles)
{
    struct Case
    {
        std::vector<std::string> paths;
        const char *cwd; // from the temporary folder; "/" for the root of the file system
        const char *mod; // from the temporary folder
        bool settings;
        const char *model, *shaders;
    } cases[] = {
        // A mod folder: the model its settings name, and models/edit.shd.
        {{"mod"}, "", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{"."}, "mod", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{}, "mod", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{"mod/"}, "", "mod", true, "models/car.kmf", "models/edit.shd"},
        // A folder without settings: its edit.shd and the model of the same name beside it;
        // one with neither opens nothing.
        {{"imported"}, "", "imported", false, "models/edit.kmf", "models/edit.shd"},
        {{"empty"}, "", "empty", false, "", ""},
        // A mod whose shader file is not written yet: the model with its materials' shaders.
        {{"new"}, "", "new", true, "car.kmf", "models/edit.shd"},
        // A model: the shader file of its name, else edit.shd; the mod found upward.
        {{"mod/models/car.kmf"}, "", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{"mod/models/paint.kmf"}, "", "mod", true, "models/paint.kmf", "models/paint.shd"},
        {{"bare/car/body2.kmf"}, "", "bare/car", false, "body2.kmf", "body2.shd"},
        {{"bare/car/body.kmf"}, "", "bare/car", false, "body.kmf", "edit.shd"},
        // A shader file: the model of the mod around it, else none.
        {{"mod/models/other.shd"}, "", "mod", true, "models/car.kmf", "models/other.shd"},
        {{"loose/x.shd"}, "", "loose", false, "", "x.shd"},
        // Both, in either order.
        {{"mod/models/other.shd", "mod/models/paint.kmf"}, "", "mod", true, "models/paint.kmf", "models/other.shd"},
        {{"mod/models/paint.kmf", "mod/models/other.shd"}, "", "mod", true, "models/paint.kmf", "models/other.shd"},
        // Spellings of one path.
        {{"ROOT/mod/models/car.kmf"}, "/", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{"../mod/models/./car.kmf"}, "bare", "mod", true, "models/car.kmf", "models/edit.shd"},
        {{"mod\\models\\car.kmf"}, "", "mod", true, "models/car.kmf", "models/edit.shd"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> paths;
        for (const std::string &p : c.paths)
            paths.push_back(p.compare(0, 4, "ROOT") == 0 ? root + p.substr(4) : p);
        std::string label = c.paths.empty() ? "(none)" : c.paths[0];
        OpenPaths out;
        std::string error;
        const std::string cwd = std::string(c.cwd) == "/" ? "/" : root + "/" + c.cwd;
        ASSERT_TRUE(ResolveOpenPaths(paths, cwd, out, error)) << label << ": " << error;
        EXPECT_EQ(out.modFolder, fs::path(root + "/" + c.mod).lexically_normal().string()) << label;
        EXPECT_EQ(out.settingsFile, c.settings ? out.modFolder + "/lacquer.ini" : "") << label;
        EXPECT_EQ(out.model, c.model) << label;
        EXPECT_EQ(out.shaderFile, c.shaders) << label;
    }
}

TEST_F(OpenPathsTest, SymbolicLinks)
{
    if (!links)
        GTEST_SKIP() << "no symbolic links here";
    OpenPaths out;
    std::string error;
    // A link to a model stands for the model: its shader file and its mod.
    ASSERT_TRUE(ResolveOpenPaths({"linked.kmf"}, root, out, error)) << error;
    EXPECT_EQ(out.modFolder, root + "/mod");
    EXPECT_EQ(out.model, "models/paint.kmf");
    EXPECT_EQ(out.shaderFile, "models/paint.shd");
    // A linked folder is the mod as the user reached it.
    ASSERT_TRUE(ResolveOpenPaths({"modlink/models/car.kmf"}, root, out, error)) << error;
    EXPECT_EQ(out.modFolder, root + "/modlink");
    EXPECT_EQ(out.settingsFile, root + "/modlink/lacquer.ini");
    EXPECT_EQ(out.model, "models/car.kmf");
    EXPECT_EQ(out.shaderFile, "models/edit.shd");
}

TEST_F(OpenPathsTest, RefusedPathsSayWhy)
{
    const struct
    {
        std::vector<std::string> paths;
        const char *error;
    } cases[] = {
        {{"nope/car.kmf"}, "no such file or folder: 'nope/car.kmf'"},
        {{""}, "no such file or folder: ''"},
        {{"readme.txt"}, "'readme.txt' is neither a mod folder, a model (.kmf) nor a shader file (.shd)"},
        {{"mod/models/car.kmf", "mod/models/paint.kmf"}, "'mod/models/paint.kmf' is one too many"},
        {{"mod", "mod/models/edit.shd"}, "'mod/models/edit.shd' is one too many"},
        {{"loose/x.shd", "mod/models/car.kmf", "mod"}, "too many paths"},
    };
    for (const auto &c : cases) {
        OpenPaths out;
        std::string error;
        EXPECT_FALSE(ResolveOpenPaths(c.paths, root, out, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(OpenPathsTest, ShaderFileOfAPath)
{
    std::string out, error;
    EXPECT_TRUE(ShaderFileOfPath("any/where.shd", root, out, error));
    EXPECT_EQ(out, "any/where.shd"); // as given: the check says when it can't be read
    EXPECT_TRUE(ShaderFileOfPath("mod", root, out, error)) << error;
    EXPECT_EQ(out, root + "/mod/models/edit.shd");
    EXPECT_TRUE(ShaderFileOfPath("mod/models/paint.kmf", root, out, error)) << error;
    EXPECT_EQ(out, root + "/mod/models/paint.shd");
    EXPECT_FALSE(ShaderFileOfPath("empty", root, out, error));
    EXPECT_EQ(error, "no shader file in 'empty'");
    EXPECT_FALSE(ShaderFileOfPath("gone.kmf", root, out, error));
}

} // namespace
