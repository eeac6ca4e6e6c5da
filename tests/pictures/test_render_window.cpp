// The pictures one program draws without a display (DISPLAY unset: the egl backend) against those
// it draws on the display: "--render" against the F12 screenshot of the window showing the same
// scene at the same angles and against "--render" on the display, with either backend forced;
// "--sheet" against "--sheet" on the display. They must match pixel for pixel, apart from the line
// of the frame rate, which differs from run to run. The editor itself refuses the display-less
// backend.
#include "editor/editor_driver.h"
#include "picture_files.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace {

const char *const kLacquer = LACQUER_BINARY_DIR "/editor/lacquer";

// The statistics' second line ("FPS: ...") in view coordinates: lines start 20 pixels down and
// are 20 apart.
constexpr int kFpsX0 = 0, kFpsY0 = 38, kFpsX1 = 320, kFpsY1 = 62;

bool InFpsLine(int x, int y) { return x >= kFpsX0 && x < kFpsX1 && y >= kFpsY0 && y < kFpsY1; }

struct Scene
{
    const char *angles;
    const char *layer;
};

// Runs the program in dir with an environment prefix ("env -u DISPLAY", "LACQUER_PLATFORM=egl")
// and reads the picture it wrote; empty when it failed.
picture_test::Picture Draw(const std::string &dir, const std::string &env, const std::string &args,
                           const char *file)
{
    const int status = picture_test::RunIn(dir, env + " '" + kLacquer + "' " + args);
    EXPECT_EQ(status, 0) << env << ": " << picture_test::ReadFile(dir + "/err.txt");
    return status == 0 ? picture_test::ReadPng(dir + "/" + file) : picture_test::Picture();
}

// Pixels of a at (x, y) that differ from b at (x + bx, y + by) outside the frame-rate line of a
// view (none when masked is false); the largest difference in maxDiff. b is a picture file or a
// screenshot.
template <class Other>
int Differing(const picture_test::Picture &a, const Other &b, int bx, int by, bool masked, int *maxDiff)
{
    int differing = 0;
    *maxDiff = 0;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            const unsigned char *p = a.At(x, y), *q = b.At(bx + x, by + y);
            int d = 0;
            for (int c = 0; c < 3; c++)
                d = std::max(d, std::abs(p[c] - q[c]));
            if (d == 0 || (masked && InFpsLine(x, y)))
                continue;
            differing++;
            *maxDiff = std::max(*maxDiff, d);
        }
    return differing;
}

TEST(RenderMatchesWindow, ViewAreaEqualsTheScreenshot)
{
    ASSERT_EQ(access(kLacquer, X_OK), 0) << kLacquer;
    ASSERT_TRUE(HaveXdotool()) << "xdotool missing";
    const Scene scenes[] = {{"20,30,0", "1"}, {"-35,200,10", "2"}};
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(std::string("--angles ") + scene.angles + " --layer " + scene.layer);
        Editor e;
        ASSERT_NE(e.dpy, nullptr) << "no X server for the window";
        ASSERT_TRUE(e.CopySample());

        // The picture with no display at all, and on the display with each backend named.
        const std::string args = std::string("--render render.png --angles ") + scene.angles + " --layer " + scene.layer;
        picture_test::Picture render = Draw(e.dir, "env -u DISPLAY", args, "render.png");
        ASSERT_EQ(render.w, kViewW) << "render.png missing or unreadable";
        ASSERT_EQ(render.h, kViewH);
        for (const char *env : {"env", "LACQUER_PLATFORM=x11", "LACQUER_PLATFORM=egl"}) {
            SCOPED_TRACE(env);
            picture_test::Picture shown = Draw(e.dir, env, args, "render.png");
            ASSERT_EQ(shown.w, kViewW);
            ASSERT_EQ(shown.h, kViewH);
            int maxDiff = 0;
            EXPECT_EQ(Differing(render, shown, 0, 0, true, &maxDiff), 0) << "largest difference " << maxDiff;
        }

        // The window at the same angles and layer, and its screenshot.
        e.args = {"--angles", scene.angles, "--layer", scene.layer};
        ASSERT_TRUE(e.Start()) << e.Log();
        e.Key("F12");
        std::string tga;
        Shot shot;
        // Complete once the whole picture is in the file.
        WaitFor(
            [&] {
                tga = ReadFile(e.Path("sshot_lacquer.tga"));
                shot = ReadTga(tga);
                return shot.w > 0;
            },
            20000);
        ASSERT_GE(shot.w, kViewX + kViewW) << "no screenshot from the window";
        ASSERT_GE(shot.h, kViewY + kViewH);

        int maxDiff = 0;
        const int differing = Differing(render, shot, kViewX, kViewY, true, &maxDiff);
        std::printf("view area: %d of %d pixels differ outside the frame-rate line (largest difference %d)\n",
                    differing, kViewW * kViewH, maxDiff);
        // Flushed before the next fork, or the child's stream would print it again.
        fflush(stdout);
        // The same rasteriser draws both from the same state: not one pixel may differ.
        EXPECT_EQ(differing, 0) << "largest difference " << maxDiff;
        // The scene is really there: not the clear colour alone.
        EXPECT_GT(shot.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH,
                             [](const unsigned char *p) { return !IsBackground(p); }),
                  kViewW * kViewH / 10);
    }
}

TEST(RenderMatchesWindow, SheetWithoutDisplayEqualsSheetOnDisplay)
{
    Editor e;
    ASSERT_TRUE(e.CopySample());
    picture_test::Picture headless = Draw(e.dir, "env -u DISPLAY", "--sheet sheet.png", "sheet.png");
    picture_test::Picture shown = Draw(e.dir, "env", "--sheet sheet.png", "sheet.png");
    ASSERT_GT(headless.w, 0);
    ASSERT_EQ(headless.w, shown.w);
    ASSERT_EQ(headless.h, shown.h);
    int maxDiff = 0;
    EXPECT_EQ(Differing(headless, shown, 0, 0, false, &maxDiff), 0) << "largest difference " << maxDiff;
}

TEST(RenderMatchesWindow, EditorRefusesTheBackendWithoutDisplay)
{
    Editor e;
    ASSERT_TRUE(e.CopySample());
    EXPECT_EQ(picture_test::RunIn(e.dir, std::string("LACQUER_PLATFORM=egl '") + kLacquer + "'"), 1);
    EXPECT_NE(picture_test::ReadFile(e.Path("err.txt")).find("the egl backend shows no windows"), std::string::npos)
        << picture_test::ReadFile(e.Path("err.txt"));
}

} // namespace
