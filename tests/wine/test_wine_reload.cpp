// Live reload in the Windows build under Wine: a picture that another program saves over the
// model's paint picture (written to a new name, then renamed over it) shows in the editor without
// a restart, as the program's own F12 screenshot proves. LACQUER_WIN_BUILD names the Windows
// build folder (build-win/ of the source tree by default); its wineprefix/ holds Wine's state.
#include <gtest/gtest.h>

#include "wine_editor.h"

using namespace editor_test;

TEST(WineEditor, PictureSavedOnDiskShowsWithoutARestart)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e("/tmp/lacquer_winereload_XXXXXX");
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(e.Start()) << e.Log();
    const int all = 130 * 130;
    Shot before = e.ViewShown();
    ASSERT_GT(before.w, 0) << e.Log();
    ASSERT_LT(InThumbnail(before, 0, IsGreen), all / 10);

    ASSERT_TRUE(SaveRenamed(e.Path("models/paint.tga"), SolidTGA(64, 64, 30, 200, 40)));
    Shot after;
    EXPECT_TRUE(WaitFor(
        [&]
        {
            after = e.Screenshot();
            return InThumbnail(after, 0, IsGreen) > all * 9 / 10;
        },
        20000))
        << "green pixels in the thumbnail: " << InThumbnail(after, 0, IsGreen) << "\n"
        << e.Log();
    if (const char *keep = getenv("LACQUER_SHOT"))
        rename(e.Path("sshot_lacquer.tga").c_str(), keep);
    e.Key("shift+q");
    int st = e.WaitExit(20000);
    EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
}
