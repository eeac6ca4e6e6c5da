// The sample the program works on when started without settings: found from the program's own
// place in an installed tree and in the unpacked Windows folder, never from a build path.
#include "core/work_folder.h"

#include "vireo/tempdir.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class WorkFolder : public TempDirTest
{
};

TEST_F(WorkFolder, SampleFoundBesideOrAboveTheProgram)
{
    namespace fs = std::filesystem;
    struct Case
    {
        const char *name;
        std::vector<std::string> files; // made in a fresh folder
        std::string exe;                // the program's path in it
        std::string found;              // the sample folder expected, empty for none
    } cases[] = {
        {"installed tree", {"usr/share/lacquer/sample/lacquer.ini"}, "usr/bin/lacquer", "usr/share/lacquer/sample"},
        {"unpacked zip", {"app/sample/lacquer.ini"}, "app/lacquer.exe", "app/sample"},
        {"both: the one beside wins", {"t/bin/sample/lacquer.ini", "t/share/lacquer/sample/lacquer.ini"}, "t/bin/lacquer",
         "t/bin/sample"},
        {"a sample folder without settings", {"u/sample/models/edit.shd"}, "u/lacquer.exe", ""},
        {"settings beside the program are not a sample", {"v/lacquer.ini"}, "v/lacquer", ""},
        {"a build folder", {"build/editor/lacquer"}, "build/editor/lacquer", ""},
        {"no path", {}, "", ""},
    };
    for (const Case &c : cases) {
        fs::path base = fs::path(dir) / ("case" + std::to_string(&c - cases));
        for (const std::string &f : c.files) {
            fs::create_directories((base / f).parent_path());
            WriteFile((base / f).string(), "");
        }
        std::string exe = c.exe.empty() ? "" : (base / c.exe).string();
        std::string expected = c.found.empty() ? "" : (base / c.found).lexically_normal().string();
        EXPECT_EQ(FindSampleFolder(exe), expected) << c.name;
    }
}

TEST_F(WorkFolder, UserCopyGoesIntoTheDataFolder)
{
#ifdef _WIN32
    GTEST_SKIP() << "the data folder comes from LOCALAPPDATA on Windows";
#else
    std::string savedHome = getenv("HOME") ? getenv("HOME") : "";
    const char *xdg = getenv("XDG_DATA_HOME");
    std::string savedXdg = xdg ? xdg : "";
    setenv("HOME", "/home/modder", 1);
    setenv("XDG_DATA_HOME", "/data/modder", 1);
    EXPECT_EQ(UserSampleFolder(), "/data/modder/lacquer/sample");
    setenv("XDG_DATA_HOME", "relative/ignored", 1); // only an absolute path counts
    EXPECT_EQ(UserSampleFolder(), "/home/modder/.local/share/lacquer/sample");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserSampleFolder(), "/home/modder/.local/share/lacquer/sample");
    unsetenv("HOME");
    EXPECT_EQ(UserSampleFolder(), "");
    setenv("HOME", savedHome.c_str(), 1);
    if (xdg)
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
#endif
}

} // namespace
