// Names matched to the files on disk ignoring letter case and separators, as mods made on Windows
// name them: every form of name that should find a file finds exactly that one, and names that
// stand for no file, or for a folder, find nothing.
#include "vireo/findfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tempdir.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using FindFile = TempDirTest;

// Each case looks up one spelling and expects the path as it is spelled on disk, with "." and ".."
// steps kept as given.
TEST_F(FindFile, NamesDifferingInCaseOrSeparatorsFindTheFile)
{
    std::filesystem::create_directories("Mod/Images");
    std::filesystem::create_directories("two");
    WriteFile("Mod/Images/Earth.jpg", "e");
    WriteFile("Mod/car.TGA", "c");
    // These two names differ only in case, so the test needs a file system that keeps them apart.
    // Their contents differ to tell which one was found.
    WriteFile("two/x.tga", "lower");
    WriteFile("two/X.TGA", "upper");
    const std::string abs = dir + "/Mod/Images/Earth.jpg";
    // Only the part below dir changes case; dir itself stays exact.
    std::string absLower = dir + "/mod/images/earth.JPG";

    const struct
    {
        const char *what;
        std::string name, found; // found empty: no file
    } cases[] = {
        {"exact", "Mod/Images/Earth.jpg", "Mod/Images/Earth.jpg"},
        {"all lower case", "mod/images/earth.jpg", "Mod/Images/Earth.jpg"},
        {"Windows separators", "Mod\\Images\\Earth.jpg", "Mod/Images/Earth.jpg"},
        {"both, mixed", "MOD\\images/EARTH.JPG", "Mod/Images/Earth.jpg"},
        {"through . and ..", "./mod/images/../IMAGES/earth.jpg", "./Mod/Images/../Images/Earth.jpg"},
        {"absolute", absLower, abs},
        {"only the file's case", "Mod/car.tga", "Mod/car.TGA"},
        {"two matches: the first in byte order", "two/x.Tga", "two/X.TGA"},
        {"an exact match wins over others", "two/x.tga", "two/x.tga"},
        {"missing file", "mod/images/moon.jpg", ""},
        {"missing folder", "mods/images/earth.jpg", ""},
        {"a folder", "mod\\IMAGES", ""},
        {"trailing separator", "mod/images/earth.jpg/", ""},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Preset so that a failed lookup has to clear the string: those cases expect it empty, not
        // left as it was.
        std::string found = "unchanged";
        // "two/x.Tga" matches both files in that folder; 'X' (88) sorts before 'x' (120), so
        // "two/X.TGA" is the answer.
        EXPECT_EQ(QFindFile(c.name.c_str(), found), !c.found.empty());
        EXPECT_EQ(found, c.found);
        if (!c.found.empty())
            EXPECT_EQ(ReadFile(found), ReadFile(c.found));
    }
    // A null name is refused like an empty one. absLower merely serves as the output string here.
    EXPECT_FALSE(QFindFile(nullptr, absLower));
}

// A name that matches no file comes back as given and without a warning, so the caller can still
// use it in its own error message.
TEST_F(FindFile, ResolvingWarnsWithBothNamesOnlyWhenTheyDiffer)
{
    std::filesystem::create_directories("images");
    WriteFile("images/paint.tga", "p");
    const struct
    {
        const char *name, *result, *warning;
    } cases[] = {
        {"images/paint.tga", "images/paint.tga", nullptr},
        {"Images\\Paint.TGA", "images/paint.tga",
         "Map 'Images\\Paint.TGA' names the file 'images/paint.tga' with other letter case or separators"},
        {"images/none.tga", "images/none.tga", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Captured anew for each case, so a warning from one cannot satisfy or spoil the next.
        CaptureStderr();
        EXPECT_EQ(QResolveFileName(c.name, "Map"), c.result);
        std::string log = GetCapturedStderr();
        // The warning is searched for within the log, which leaves room for a prefix or line end;
        // the quiet cases must log nothing at all.
        if (c.warning)
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}
