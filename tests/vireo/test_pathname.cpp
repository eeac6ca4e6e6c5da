// Path names: cleaning and relative paths by their text alone (both separators, drive letters),
// then against a real folder tree with symbolic links, where the path from a folder must open
// the very file chosen and a file's folder must get one name however its path is spelled.
#include "vireo/pathname.h"

#include "tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

TEST(PathName, CleaningByText)
{
    struct Case
    {
        const char *path, *clean;
        bool absolute;
    };
    const Case cases[] = {
        {"models\\edit.shd", "models/edit.shd", false},
        {"./models/../models//x.tga", "models/x.tga", false},
        {"a/b/../../..", "..", false},
        {"../../a", "../../a", false},
        {"/..", "/", true},
        {"/mod/./models/", "/mod/models", true},
        {"c:\\Mod\\models\\", "C:/Mod/models", true},
        {"C:/..\\x", "C:/x", true},
        {"\\\\server\\share\\x", "//server/share/x", true},
        {"//server/..", "/", true},
        {"./C:/x", "./C:/x", false},
        {"", "", false},
        {".", "", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(QCleanPath(c.path), c.clean);
        EXPECT_EQ(QIsAbsolutePath(c.path), c.absolute);
    }
    EXPECT_EQ(QFolderPart("C:\\mod\\models\\edit.shd"), "C:\\mod\\models\\");
    EXPECT_EQ(QFolderPart("mod/models\\edit.shd"), "mod/models\\");
    EXPECT_EQ(QFolderPart("edit.shd"), "");
}

TEST(PathName, RelativeByText)
{
    struct Case
    {
        const char *from, *to, *relative; // null: no relative path
    };
    const Case cases[] = {
        {"/mod/models", "/mod/models/paint.tga", "paint.tga"},
        {"/mod/models", "/mod/images/chassis.tga", "../images/chassis.tga"},
        {"/mod/models", "/mod/top.tga", "../top.tga"},
        {"/mod/models", "/usr/share/models/OBJ/SpiderTex.jpg", "../../usr/share/models/OBJ/SpiderTex.jpg"},
        {"/a/models/b/models", "/a/models/c.tga", "../../c.tga"},
        {"/mod/models", "/mod/models", "."},
        {"/mod/models", "/mod/modelsx/a.tga", "../modelsx/a.tga"},
        {"C:\\mod\\models", "C:\\mod\\images\\chassis.tga", "../images/chassis.tga"},
        {"c:/mod/models", "C:\\mod\\top.tga", "../top.tga"},
        {"C:\\mod\\models", "D:\\pictures\\far.tga", nullptr},
        {"C:\\mod\\models", "/mod/x.tga", nullptr},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        std::string out;
        const bool found = QLexicalRelativePath(QCleanPath(c.from), QCleanPath(c.to), out);
        EXPECT_EQ(found, c.relative != nullptr);
        if (found && c.relative)
        {
            EXPECT_EQ(out, c.relative);
        }
    }
}

// A mod in a temporary folder, which is the current directory (the mod's root):
//   mod/models/edit.shd  mod/images/chassis.tga  mod/images/same.tga
//   elsewhere/models/    elsewhere/images/same.tga (another picture of the same name)
//   link -> mod/models   mod/shared -> elsewhere/models   (symbolic links, not on Windows)
class PathNameFiles : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char *d : {"mod", "mod/models", "mod/images", "elsewhere", "elsewhere/models", "elsewhere/images"})
            ASSERT_TRUE(testfs::MakeDir(dir + "/" + d));
        for (const char *f : {"mod/models/edit.shd", "mod/images/chassis.tga", "mod/images/same.tga",
                              "elsewhere/images/same.tga"})
            testfs::WriteFile(dir + "/" + f, f);
#ifndef _WIN32
        std::error_code ec;
        fs::create_directory_symlink(dir + "/mod/models", dir + "/link", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_directory_symlink(dir + "/elsewhere/models", dir + "/mod/shared", ec);
        ASSERT_FALSE(ec) << ec.message();
#endif
        ASSERT_TRUE(testfs::ChangeDir(dir + "/mod"));
    }
};

TEST_F(PathNameFiles, FolderOfAFileHasOneNameHoweverItIsSpelled)
{
    const std::string root = dir + "/mod";
    struct Case
    {
        std::string file, folder;
    };
    std::vector<Case> cases = {
        {"models/edit.shd", "models/"},
        {root + "/models/edit.shd", "models/"},
        {"../mod/models/edit.shd", "models/"},
        {"./models/../models/edit.shd", "models/"},
        {"models\\edit.shd", "models/"},
        {dir + "\\mod\\models\\edit.shd", "models/"},
        {"edit.shd", ""},
        {root + "/edit.shd", ""},
        {dir + "/elsewhere/x.shd", "../elsewhere/"},
    };
#ifndef _WIN32
    cases.push_back({dir + "/link/edit.shd", "models/"}); // a link from outside the mod into it
#endif
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(QModFolder(c.file.c_str()), c.folder);
    }
}

TEST_F(PathNameFiles, PathFromAFolderOpensTheChosenFile)
{
    struct Case
    {
        const char *folder;
        std::string file, relative;
    };
    std::vector<Case> cases = {
        {"models", dir + "/mod/images/chassis.tga", "../images/chassis.tga"},
        {"models", "images\\chassis.tga", "../images/chassis.tga"},
        {"models", dir + "/mod/images/new.tga", "../images/new.tga"}, // not there yet
    };
#ifndef _WIN32
    // Chosen through a link from outside the mod: named inside it.
    cases.push_back({"models", dir + "/link/edit.shd", "edit.shd"});
    // From a linked folder "../images" reaches elsewhere/images: the real paths tell.
    cases.push_back({"shared", dir + "/mod/images/same.tga", "../../mod/images/same.tga"});
    cases.push_back({"shared", dir + "/elsewhere/images/same.tga", "../images/same.tga"});
#endif
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + " -> " + c.file);
        std::string out;
        EXPECT_TRUE(QPathFromFolder(c.folder, c.file.c_str(), out));
        EXPECT_EQ(out, c.relative);
        std::error_code ec;
        if (fs::exists(c.file, ec))
        {
            EXPECT_TRUE(fs::equivalent(std::string(c.folder) + "/" + out, c.file, ec)) << out;
        }
    }
}
