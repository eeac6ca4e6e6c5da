// Opening what the command line names, started from another folder: a model, a mod folder and a
// shader file draw as the sample does from its own folder; with nothing open the view welcomes
// the user and lists the files opened before; a path that names nothing ends with status 2.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <cstdlib>

using namespace editor_test;

namespace {

// The model's rotation fixed, so that two programs draw the same pixels.
const char *const kAngles = "--angles=20,30,0";

// Pixels of the view that differ, leaving out the text at its top left (the frame rate) and the
// status line.
int Differences(const Shot &a, const Shot &b)
{
    if (a.w != b.w || a.h != b.h)
        return -1;
    int n = 0;
    for (int y = 0; y < a.h - 24; y++)
        for (int x = 0; x < a.w; x++)
            if ((x > 300 || y > 240) && memcmp(a.At(x, y), b.At(x, y), 3) != 0)
                n++;
    return n;
}

bool IsText(const unsigned char *p)
{
    return p[0] > 140 && p[1] > 140 && p[2] > 140;
}

// Text pixels on the welcome text's line i (22 pixels apart, the first from y = 70 down).
int TextOnLine(const Shot &s, int i)
{
    const int top = 70 + 22 * i;
    return s.Count(20, top, s.w - 20, top + 18, IsText);
}

class OpenFromAnotherFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool missing";
        ASSERT_NE(reference.dpy, nullptr) << "no X display";
        // The sample drawn from its own folder, as every other test starts it.
        ASSERT_TRUE(reference.CopySample());
        reference.args = {kAngles};
        ASSERT_TRUE(reference.Start()) << reference.Log();
        SleepMs(1500);
        expected = reference.GrabView();
        Quit(reference);
    }
    static void Quit(Editor &e)
    {
        e.Key("shift+q");
        const int st = e.WaitExit(15000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    }
    // Starts the editor in a scratch folder of its own (not the mod's) with the arguments, on a
    // copy of the sample in another scratch folder.
    Shot StartElsewhere(Editor &e, const std::vector<std::string> &paths)
    {
        e.args = {kAngles};
        for (const std::string &p : paths)
            e.args.push_back(p.compare(0, 4, "MOD/") == 0 ? reference.Path("mod/" + p.substr(4)) : p);
        EXPECT_TRUE(e.Start()) << e.Log();
        SleepMs(1500);
        return e.GrabView();
    }
    Editor reference;
    Shot expected;
};

TEST_F(OpenFromAnotherFolder, ModelFolderAndShaderFileDrawAsTheSampleDoes)
{
    // The reference's folder keeps a copy of the mod in "mod" for the others to open.
    ASSERT_EQ(system(("mkdir -p '" + reference.Path("mod") + "' && cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" +
                      reference.Path("mod") + "/'")
                         .c_str()),
              0);
    const std::vector<std::vector<std::string>> cases = {
        {"MOD/models/car.kmf"},
        {"MOD/"},
        {"MOD/models/edit.shd"}, // the model comes from the lacquer.ini above it
        {"MOD/models/edit.shd", "MOD/models/car.kmf"},
    };
    for (const auto &paths : cases) {
        SCOPED_TRACE(paths[0]);
        Editor e;
        Shot s = StartElsewhere(e, paths);
        EXPECT_EQ(Differences(s, expected), 0) << e.Log();
        Quit(e);
    }
}

// A shader file outside any mod: no model, but its layers' thumbnails; then the recent files of
// that session are listed by a start with nothing open.
TEST(OpenShaderAlone, ThumbnailsThenTheWelcomeListsIt)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool missing";
    Editor first;
    ASSERT_TRUE(first.CopySample());
    ASSERT_EQ(system(("rm '" + first.Path("lacquer.ini") + "'").c_str()), 0);
    first.configHome = first.Path("config");
    first.args = {first.Path("models/edit.shd")};
    ASSERT_TRUE(first.Start()) << first.Log();
    SleepMs(1500);
    Shot s = first.GrabView();
    // The three model columns show no model; the thumbnails under them show the layers.
    const int col = s.w / 3;
    EXPECT_LT(s.Count(300, 0, s.w, col, [](const unsigned char *p) { return !IsBackground(p); }), 50);
    EXPECT_GT(s.Count(0, s.h - 200, s.w / 2, s.h - 30, [](const unsigned char *p) { return !IsBackground(p); }),
              10000);
    first.Key("shift+q");
    first.WaitExit(15000);

    Editor empty;
    empty.configHome = first.configHome;
    ASSERT_TRUE(empty.Start()) << empty.Log();
    SleepMs(1000);
    Shot w = empty.GrabView();
    EXPECT_GT(TextOnLine(w, 0), 200) << "the line saying how to open a file";
    EXPECT_GT(TextOnLine(w, 2), 50) << "Recent files:";
    EXPECT_GT(TextOnLine(w, 3), 100) << "the shader file";
    EXPECT_EQ(TextOnLine(w, 4), 0) << "one file only";
    const std::string ini = ReadFile(empty.UserSettingsPath());
    EXPECT_NE(ini.find("file0=" + first.Path("models/edit.shd")), std::string::npos) << ini;
    empty.Key("shift+q");
    empty.WaitExit(15000);
}

TEST(OpenMissingPath, SaysSoWithStatusTwo)
{
    const std::string lacquer = LACQUER_BINARY_DIR "/editor/lacquer";
    for (const char *args : {"/no/such/car.kmf", "--render /tmp/x.png no-such-folder", "--check no-such.kmf"}) {
        const std::string dir = testfs::MakeTempDir("lacquer_missing_"), out = dir + "/out.txt";
        const int st = system((lacquer + " " + args + " >'" + out + "' 2>&1").c_str());
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 2) << args;
        EXPECT_NE(ReadFile(out).find("no such file or folder"), std::string::npos) << args << ": " << ReadFile(out);
        system(("rm -rf '" + dir + "'").c_str());
    }
}

} // namespace
