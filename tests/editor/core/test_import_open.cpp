// Converting an interchange model for the editor through the importer program in a child process.
#include <gtest/gtest.h>

#include "core/import_open.h"
#include "../../support/testfs.h"

#include <filesystem>
#include <fstream>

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
