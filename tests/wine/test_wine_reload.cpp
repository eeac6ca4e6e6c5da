// Live reload in the Windows build under Wine: a picture that another program saves over the
// model's paint picture (written to a new name, then renamed over it) shows in the editor without
// a restart, as the program's own F12 screenshot proves. LACQUER_WIN_BUILD names the Windows
// build folder (build-win/ of the source tree by default); its wineprefix/ holds Wine's state.
#include <gtest/gtest.h>

#include "editor/editor_driver.h"

#include <cstdio>
#include <cstring>

using namespace editor_test;

namespace {

std::string WinBuild()
{
    const char *env = getenv("LACQUER_WIN_BUILD");
    return env && *env ? env : LACQUER_SOURCE_DIR "/build-win";
}

bool HaveTools()
{
    return HaveXdotool() && system("command -v wine >/dev/null 2>&1") == 0;
}

// The editor under Wine, found by its top-level X window "Vireo".
class WineEditor : public ScratchProgram
{
public:
    WineEditor() : ScratchProgram("/tmp/lacquer_winereload_XXXXXX", 500)
    {
        // Wine's helper windows come and go while the tree is searched.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }

    bool Start(int timeoutMs = 90000)
    {
        std::string exe = WinBuild() + "/editor/lacquer.exe";
        std::string prefix = WinBuild() + "/wineprefix";
        if (!Launch([&] {
                setenv("WINEPREFIX", prefix.c_str(), 1);
                setenv("WINEDEBUG", "-all", 1);
                execlp("wine", "wine", exe.c_str(), (char *)nullptr);
            }))
            return false;
        bool found = WaitFor([&] { return !Running() || (shell = FindShell()) != 0; }, timeoutMs);
        SleepMs(3000); // fonts and the first frames take a moment under Wine
        return found && shell && Running();
    }

    bool Key(const std::string &keys) { return KeyOver(shell, 200, 200, keys); }

    // The program's screenshot (F12), once written; empty when none came.
    Shot Screenshot()
    {
        remove(Path("sshot_lacquer.tga").c_str());
        Key("F12");
        Shot s;
        WaitFor(
            [&] {
                s = ReadTga(ReadFile(Path("sshot_lacquer.tga")));
                return s.w > 0;
            },
            10000);
        return s;
    }

private:
    Window FindShell()
    {
        for (Window w : TopLevels()) {
            char *n = nullptr;
            bool match = IsShown(w) && XFetchName(dpy, w, &n) && n && strcmp(n, "Vireo") == 0;
            if (n)
                XFree(n);
            if (match)
                return w;
        }
        return 0;
    }
};

// An uncompressed 24-bit TGA of one colour.
std::string SolidTGA(int side, unsigned char r, unsigned char g, unsigned char b)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)side;
    t[14] = (char)side;
    t[16] = 24;
    for (int i = 0; i < side * side; i++)
        t += {(char)b, (char)g, (char)r};
    return t;
}

bool IsGreen(const unsigned char *p)
{
    return p[1] > p[0] + 80 && p[1] > p[2] + 80;
}

// Pixels of the body's first layer thumbnail, drawn in the view's lower left corner.
int GreenInThumbnail(const Shot &s)
{
    const int bottom = kViewY + kViewH;
    return s.Count(kViewX + 40, bottom - 170, kViewX + 170, bottom - 40, IsGreen);
}

} // namespace

TEST(WineEditor, PictureSavedOnDiskShowsWithoutARestart)
{
    if (!HaveTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(e.Start()) << e.Log();
    const int all = 130 * 130;
    // The first frames take a while under Wine: wait for a screenshot with the view drawn.
    Shot before;
    ASSERT_TRUE(WaitFor(
        [&] {
            before = e.Screenshot();
            return before.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH, IsBackground) > kViewW * kViewH / 3;
        },
        60000))
        << e.Log();
    ASSERT_LT(GreenInThumbnail(before), all / 10);

    WriteFile(e.Path("models/paint.tga.part"), SolidTGA(64, 30, 200, 40));
    ASSERT_EQ(rename(e.Path("models/paint.tga.part").c_str(), e.Path("models/paint.tga").c_str()), 0);
    Shot after;
    EXPECT_TRUE(WaitFor(
        [&] {
            after = e.Screenshot();
            return GreenInThumbnail(after) > all * 9 / 10;
        },
        20000))
        << "green pixels in the thumbnail: " << GreenInThumbnail(after) << "\n"
        << e.Log();
    if (const char *keep = getenv("LACQUER_SHOT"))
        rename(e.Path("sshot_lacquer.tga").c_str(), keep);
    e.Key("shift+q");
    int st = e.WaitExit(20000);
    EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
}
