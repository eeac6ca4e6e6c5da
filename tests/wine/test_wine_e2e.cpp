// The Windows build of the editor end to end under Wine: started in a scratch folder with the
// Wine loader, found by its top-level X window, driven with xdotool, judged by its windows, the
// screenshot it writes, its files and its exit status. LACQUER_WIN_BUILD names the Windows build
// folder (build-win/ of the source tree by default); its wineprefix/ holds Wine's state.
#include <gtest/gtest.h>

#include "wine_editor.h"

using namespace editor_test;

// Window sizes come from lacquer.ini, with the defaults without one; shift+Q ends with status 0
// and the log is written.
TEST(WineEditor, WindowSizesFromSettingsAndExit)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    for (const WindowSizeCase &c : kWindowSizeCases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no lacquer.ini)");
        WineEditor e;
        ASSERT_NE(e.dpy, nullptr);
        if (c.ini)
            WriteFile(e.Path("lacquer.ini"), c.ini);
        ASSERT_TRUE(e.Start()) << e.Log();
        int x, y, w, h;
        ASSERT_TRUE(e.Geometry(e.shell, x, y, w, h));
        EXPECT_EQ(w, c.shellW);
        EXPECT_EQ(h, c.shellH);
        EXPECT_TRUE(e.HasWindowOfSize(c.viewW, c.viewH));
        e.Key("q");
        SleepMs(1000);
        ASSERT_TRUE(e.Running()) << "plain Q must not end the program";
        e.Key("shift+q");
        int st = e.WaitExit(20000);
        EXPECT_TRUE(ExitedWithZero(st)) << "status " << st << "\n" << e.Log();
        std::string log = ReadFile(e.Path("QLOG.txt"));
        EXPECT_NE(log.find("Pixfmt"), std::string::npos) << log;
    }
}

// F12 writes the root window with the 3D view's picture in it: the clear colour, the painted
// body in the model columns, the panels beside it, the title bar at the top; and the screen
// shows the same.
TEST(WineEditor, ModelInF12ScreenshotAndOnScreen)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(e.Start()) << e.Log();
    // The first frames take a while under Wine on a busy machine: take screenshots until one
    // shows the view's clear colour.
    Shot s;
    auto viewShown = [&] {
        return s.w > kViewX + kViewW && s.h > kViewY + kViewH &&
               s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH, IsBackground) > kViewW * kViewH / 3;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            s = e.Screenshot();
            return viewShown();
        },
        60000))
        << e.Log();
    int sx, sy, sw, sh;
    ASSERT_TRUE(e.Geometry(e.shell, sx, sy, sw, sh));
    ASSERT_EQ(s.w, sw);
    ASSERT_EQ(s.h, sh);
    auto inView = [&](int x0, int y0, int x1, int y1, const std::function<bool(const unsigned char *)> &f) {
        return s.Count(kViewX + x0, kViewY + y0, kViewX + x1, kViewY + y1, f);
    };
    EXPECT_GT(inView(0, 0, kViewW, kViewH, IsBackground), kViewW * kViewH / 3);
    for (int k = 0; k < 3; k++)
        EXPECT_GT(inView(k * kCol, 0, (k + 1) * kCol, kCol, IsRed), 300) << "column " << k;
    EXPECT_LT(s.Count(kViewX + kViewW + 10, kViewY + 77, s.w, kViewY + 77 + 43 * 12, IsBackground), 100);
    auto blue = [](const unsigned char *p) { return p[2] > p[0] + 40; };
    EXPECT_TRUE(blue(s.At(s.w / 2, 8)));
    EXPECT_FALSE(blue(s.At(s.w / 2, s.h - 8)));

    // The screen shows it too: the window system's picture of the root window (not the
    // program's own read-back) has the clear colour and the red body in every model column.
    Shot screen;
    auto modelOnScreen = [&] {
        screen = e.GrabShell();
        if (screen.w < kViewX + kViewW || screen.h < kViewY + kViewH)
            return false;
        if (screen.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH, IsBackground) < kViewW * kViewH / 3)
            return false;
        for (int k = 0; k < 3; k++)
            if (screen.Count(kViewX + k * kCol, kViewY, kViewX + (k + 1) * kCol, kViewY + kCol, IsRed) < 300)
                return false;
        return true;
    };
    EXPECT_TRUE(WaitFor(modelOnScreen, 20000)) << "the 3D view is not on the screen";
    // The panels beside the view are on the screen as well (the view does not cover them).
    EXPECT_LT(screen.Count(kViewX + kViewW + 10, kViewY + 77, screen.w, kViewY + 77 + 43 * 12, IsBackground), 100);

    // A chooser dialog (a GL child drawn into its front buffer) shows over the view, which
    // goes on drawing beneath it; Cancel takes it away again.
    const int dlgX = 25, dlgY = 280, dlgW = 950, dlgH = 340;
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    auto dialogShown = [&] {
        screen = e.GrabShell();
        return screen.w >= dlgX + dlgW && screen.h >= dlgY + dlgH &&
               screen.Count(dlgX, dlgY, dlgX + dlgW, dlgY + dlgH, IsBackground) < 100 &&
               screen.Count(dlgX, dlgY, dlgX + dlgW, dlgY + 20, [](const unsigned char *p) {
                   return p[2] > p[0] + 40;
               }) > dlgW * 10;
    };
    EXPECT_TRUE(WaitFor(dialogShown, 20000)) << "the chooser is not on the screen";
    ASSERT_TRUE(e.Click(e.shell, dlgX + dlgW - 60, dlgY + dlgH - 30));
    EXPECT_TRUE(WaitFor(
        [&] {
            screen = e.GrabShell();
            return screen.Count(kViewX, dlgY + 30, kViewX + kViewW, kViewY + kViewH, IsBackground) > kViewW * 100;
        },
        20000))
        << "the view does not show again where the chooser was";
    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000)));
}

// The file chooser ("*Load shader") opens as the system's dialog; Esc cancels it, the program
// goes on, and the settings file is left as it was.
TEST(WineEditor, FileChooserOpensAndCancels)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    std::string iniBefore = ReadFile(e.Path("lacquer.ini"));
    ASSERT_TRUE(e.Start()) << e.Log();
    ASSERT_TRUE(e.Click(e.shell, kViewX - 2 + 65, kViewY + kViewH + 10 + 17));
    Window dlg = 0;
    ASSERT_TRUE(WaitFor([&] { return (dlg = e.FindNamed("Load shader")) != 0; }, 30000)) << e.Log();
    SleepMs(1000);
    WineEditor::Xdo("mousemove --window " + std::to_string(dlg) + " 50 10");
    WineEditor::Xdo("key Escape");
    EXPECT_TRUE(WaitFor([&] { return e.FindNamed("Load shader") == 0; }, 15000));
    SleepMs(1000);
    ASSERT_TRUE(e.Running());
    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000))) << e.Log();
    std::string iniAfter = ReadFile(e.Path("lacquer.ini"));
    EXPECT_EQ(iniAfter.find("qfiledlg"), std::string::npos) << iniAfter;
}

// A path as the Windows dialog gives it (a drive letter and backslashes): *Load shader of a file
// beside the model whose shader_body paints the body green takes over the body.
TEST(WineEditor, LoadWithAWindowsPath)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(WriteFile(e.Path("models/green.tga"), SolidTGA(4, 4, 0, 255, 0)));
    ASSERT_TRUE(WriteFile(e.Path("models/other.shd"), "shader_body\n{\n\tlayer0\n\t{\n\t\tmap=green.tga\n\t}\n}\n"));
    e.args = {"--angles", "20,30,0"};
    ASSERT_TRUE(e.Start()) << e.Log();
    Shot s = e.ViewShown();
    ASSERT_GT(s.w, 0) << e.Log();
    const int greenBefore = GreenOnModel(s);

    ASSERT_TRUE(e.Click(e.shell, kViewX - 2 + 65, kViewY + kViewH + 10 + 17)); // "*Load shader"
    ASSERT_TRUE(e.ChooseInDialog("Load shader", e.WindowsPath("models/other.shd"))) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return GreenOnModel(s = e.Screenshot()) > greenBefore + 2000; }, 20000))
        << "green pixels on the model: " << GreenOnModel(s) << "\n"
        << e.Log();

    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000))) << e.Log();
}

// Map... -> Browse... from the chooser's keys (End selects "Browse...", the last entry; Enter is
// OK), the common dialog answered with a path as it gives them (a drive letter, backslashes):
// the map is stored by its path from the shader file's folder, and the edited layer shows the
// chosen picture.
TEST(WineEditor, BrowseWithAWindowsPath)
{
    if (!HaveWineTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(WriteFile(e.Path("images/green.tga"), SolidTGA(4, 4, 0, 255, 0)));
    e.args = {"--angles", "20,30,0"};
    ASSERT_TRUE(e.Start()) << e.Log();
    Shot s = e.ViewShown();
    ASSERT_GT(s.w, 0) << e.Log();
    const int greenBefore = GreenOnModel(s);

    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(3))); // "Map..."
    SleepMs(1000);
    ASSERT_TRUE(e.Key("End"));
    ASSERT_TRUE(e.Key("Return"));
    ASSERT_TRUE(e.ChooseInDialog("Map...", e.WindowsPath("images/green.tga"))) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return GreenOnModel(s = e.Screenshot()) > greenBefore + 2000; }, 20000))
        << "green pixels on the model: " << GreenOnModel(s) << "\n"
        << e.Log();

    e.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return ReadFile(e.Path("models/edit.shd")).find("map=../images/green.tga\n") !=
                                     std::string::npos; },
                        15000))
        << ReadFile(e.Path("models/edit.shd")) << e.Log();
    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000))) << e.Log();
}
