// Converting an interchange model for the editor through the importer program in a child process.
#include <gtest/gtest.h>

#include "core/import_open.h"
#include "../../support/testfs.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

TEST(ImportOpen, InterchangeModelsByExtension)
{
    struct Case
    {
        const char *path;
        bool interchange;
    } cases[] = {
        {"car.obj", true}, {"/mods/Car.GLTF", true}, {"a/b.glb", true}, {"x.fbx", true}, {"x.dae", true},
        {"x.3DS", true},   {"car.kmf", false},       {"edit.shd", false}, {"obj", false}, {"car.obj.bak", false},
        {"", false},       {"picture.tga", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsInterchangeModel(c.path), c.interchange) << c.path;
    EXPECT_EQ(ImportedTitle("/home/me/cars/Car One.obj"), "Car One.obj (imported, not saved)");
}

// A conversion written where the user saves it: the model and its shader file renamed, the
// pictures beside them, the editor's own files in that folder left behind; a folder holding
// other files of the same names, and the conversion's folder itself, refused with nothing written.
TEST(ImportOpen, PlaceImportedWritesTheCarNotTheEditorsFiles)
{
    testfs::TempDir tmp("lacquer_place_");
    ASSERT_FALSE(tmp.Path().empty());
    const std::string conv = tmp.Path() + "/conv";
    fs::create_directories(conv + "/maps");
    const std::map<std::string, std::string> made = {{"x.kmf", "model"},          {"x.shd", "shaders"},
                                                     {"maps/pic.tga", "picture"}, {"x.shd.bak", "backup"},
                                                     {"QLOG.txt", "log"},         {"QLOG_OLD.txt", "old log"}};
    for (const auto &f : made)
        ASSERT_TRUE(testfs::WriteFile(conv + "/" + f.first, f.second));

    struct Case
    {
        const char *what, *folder;
        std::map<std::string, std::string> there; // files in the target folder before
        const char *error;                        // nullptr: written
    } cases[] = {
        {"an empty folder", "empty", {}, nullptr},
        {"the editor's log of another session there", "logged", {{"QLOG.txt", "other"}}, nullptr},
        {"the same picture there", "same", {{"maps/pic.tga", "picture"}}, nullptr},
        {"another picture of the name there", "clash", {{"maps/pic.tga", "other"}}, "(pic.tga)"},
        {"the conversion's own folder", "conv", {}, "own folder"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string to = tmp.Path() + "/" + c.folder;
        fs::create_directories(to + "/maps");
        for (const auto &f : c.there)
            ASSERT_TRUE(testfs::WriteFile(to + "/" + f.first, f.second));
        std::string shader, error;
        const bool ok = PlaceImported(conv, conv + "/x.kmf", to + "/car.kmf", shader, error);
        if (c.error)
        {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_FALSE(fs::exists(to + "/car.kmf"));
            EXPECT_FALSE(fs::exists(to + "/car.shd"));
            continue;
        }
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(shader, to + "/car.shd");
        EXPECT_EQ(testfs::ReadFile(to + "/car.kmf"), "model");
        EXPECT_EQ(testfs::ReadFile(to + "/car.shd"), "shaders");
        EXPECT_EQ(testfs::ReadFile(to + "/maps/pic.tga"), "picture");
        for (const char *f : {"x.kmf", "x.shd", "x.shd.bak", "car.shd.bak", "QLOG_OLD.txt"})
            EXPECT_FALSE(fs::exists(to + "/" + f)) << f;
        EXPECT_EQ(testfs::ReadFile(to + "/QLOG.txt"), c.there.count("QLOG.txt") ? "other" : "");
    }
    for (const auto &f : made)
        EXPECT_EQ(testfs::ReadFile(conv + "/" + f.first), f.second) << "the conversion as it was";
}

#ifdef LACQUER_IMPORTER
class ImportOpenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = testfs::MakeTempDir("lacquer_import_open_");
        ASSERT_FALSE(tmp.empty());
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(tmp, ec);
    }
    std::string tmp;
};

// A model converts into a folder of its own per opening; a file the importer refuses leaves no
// folder and gives its reason; a missing importer or source says so.
TEST_F(ImportOpenTest, ConvertsIntoAFolderOfItsOwnOrSaysWhyNot)
{
    std::ofstream(tmp + "/tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string work = tmp + "/work";
    ImportedForEditing first, second;
    std::string error;
    ASSERT_TRUE(ImportForEditing(LACQUER_IMPORTER, tmp + "/tri.obj", work, first, error)) << error;
    EXPECT_EQ(first.model, work + "/tri/tri.kmf");
    EXPECT_EQ(first.shader, work + "/tri/tri.shd");
    EXPECT_TRUE(fs::is_regular_file(first.model));
    EXPECT_TRUE(fs::is_regular_file(first.shader));
    EXPECT_NE(first.report.find("Converted"), std::string::npos) << first.report;
    ASSERT_TRUE(ImportForEditing(LACQUER_IMPORTER, tmp + "/tri.obj", work, second, error)) << error;
    EXPECT_EQ(second.folder, work + "/tri-2");

    std::ofstream(tmp + "/bad.obj") << "this is not a model\n";
    ImportedForEditing bad;
    EXPECT_FALSE(ImportForEditing(LACQUER_IMPORTER, tmp + "/bad.obj", work, bad, error));
    EXPECT_NE(error.find("cannot convert"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(work + "/bad"));

    EXPECT_FALSE(ImportForEditing(LACQUER_IMPORTER, tmp + "/none.obj", work, bad, error));
    EXPECT_EQ(error, "can't read it: no such file");
    EXPECT_FALSE(ImportForEditing("", tmp + "/tri.obj", work, bad, error));
    EXPECT_NE(error.find("not installed"), std::string::npos);
}
#endif

// The first save of a conversion: its files go beside the model the user names, the model and
// its shader file renamed after it, pictures kept by name; a folder holding other files of those
// names is refused before anything is written; a picture already there with the same bytes is
// taken as it is.
TEST(ImportOpen, PlacedWhereTheUserSavesIt)
{
    const std::string tmp = testfs::MakeTempDir("lacquer_place_");
    ASSERT_FALSE(tmp.empty());
    const std::string conv = tmp + "/conv";
    fs::create_directories(conv + "/textures");
    std::ofstream(conv + "/tri.kmf") << "model";
    std::ofstream(conv + "/tri.shd") << "shader_tri\n{\n}\n";
    std::ofstream(conv + "/paint.tga") << "paint";
    std::ofstream(conv + "/textures/dirt.tga") << "dirt";
    struct Case
    {
        const char *label;
        std::vector<std::pair<std::string, std::string>> before; // files in the target folder
        bool placed;
        std::vector<std::pair<std::string, std::string>> after;
    } cases[] = {
        {"empty folder", {}, true,
         {{"car.kmf", "model"}, {"car.shd", "shader_tri\n{\n}\n"}, {"paint.tga", "paint"}, {"textures/dirt.tga", "dirt"}}},
        {"the same picture there", {{"paint.tga", "paint"}}, true, {{"car.kmf", "model"}, {"paint.tga", "paint"}}},
        {"the model replaced", {{"car.kmf", "old"}}, true, {{"car.kmf", "model"}}},
        {"another picture of that name", {{"paint.tga", "mine"}, {"car.kmf", "old"}}, false,
         {{"paint.tga", "mine"}, {"car.kmf", "old"}}},
        {"another shader file of that name", {{"car.shd", "mine"}}, false, {{"car.shd", "mine"}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::string to = tmp + "/to" + std::to_string(n++);
        fs::create_directories(to);
        for (const auto &f : c.before)
            std::ofstream(to + "/" + f.first) << f.second;
        std::string shader, error;
        EXPECT_EQ(PlaceImported(conv, conv + "/tri.kmf", to + "/car.kmf", shader, error), c.placed) << error;
        if (c.placed)
            EXPECT_EQ(shader, to + "/car.shd");
        else
            EXPECT_NE(error.find("choose another folder"), std::string::npos) << error;
        for (const auto &f : c.after)
            EXPECT_EQ(testfs::ReadFile(to + "/" + f.first), f.second) << f.first;
        if (!c.placed)
            EXPECT_FALSE(fs::exists(to + "/textures")) << "nothing written";
    }
    std::string shader, error;
    EXPECT_FALSE(PlaceImported(tmp + "/gone", tmp + "/gone/tri.kmf", tmp + "/to0/x.kmf", shader, error));
    EXPECT_FALSE(PlaceImported(conv, conv + "/tri.kmf", tmp + "/no/such/folder/x.kmf", shader, error));
    std::error_code ec;
    fs::remove_all(tmp, ec);
}
