// The picture "--render" draws without a display (this build) against the F12 screenshot of the
// x11 build's window showing the same scene at the same angles: the 3D view's area must match
// pixel for pixel, apart from the line of the frame rate, which the two measure differently.
#include "editor/editor_driver.h"
#include "picture_files.h"

#include <gtest/gtest.h>

using namespace editor_test;

namespace {

const char *const kHeadless = LACQUER_BINARY_DIR "/editor/lacquer";
const char *const kWindowed = LACQUER_X11_EDITOR;

// The statistics' second line ("FPS: ...") in view coordinates: lines start 20 pixels down and
// are 20 apart.
constexpr int kFpsX0 = 0, kFpsY0 = 38, kFpsX1 = 320, kFpsY1 = 62;

bool InFpsLine(int x, int y) { return x >= kFpsX0 && x < kFpsX1 && y >= kFpsY0 && y < kFpsY1; }

struct Scene
{
    const char *angles;
    const char *layer;
};

TEST(RenderMatchesWindow, ViewAreaEqualsTheScreenshot)
{
    ASSERT_EQ(access(kWindowed, X_OK), 0) << "the x11 build's editor is missing: " << kWindowed
                                          << " (build it, or give LACQUER_X11_EDITOR)";
    ASSERT_EQ(access(kHeadless, X_OK), 0) << kHeadless;
    ASSERT_TRUE(HaveXdotool()) << "xdotool missing";
    const Scene scenes[] = {{"20,30,0", "1"}, {"-35,200,10", "2"}};
    for (const Scene &scene : scenes) {
        SCOPED_TRACE(std::string("--angles ") + scene.angles + " --layer " + scene.layer);
        Editor e;
        ASSERT_NE(e.dpy, nullptr) << "no X server for the window";
        ASSERT_TRUE(e.CopySample());

        // The picture, with no display at all.
        const int status = picture_test::RunIn(e.dir, std::string("env -u DISPLAY '") + kHeadless +
                                                          "' --render render.png --angles " + scene.angles +
                                                          " --layer " + scene.layer);
        ASSERT_EQ(status, 0) << picture_test::ReadFile(e.Path("err.txt"));
        picture_test::Picture render = picture_test::ReadPng(e.Path("render.png"));
        ASSERT_EQ(render.w, kViewW) << "render.png missing or unreadable";
        ASSERT_EQ(render.h, kViewH);

        // The window at the same angles and layer, and its screenshot.
        e.binary = kWindowed;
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

        int differing = 0, maxDiff = 0, masked = 0;
        for (int y = 0; y < kViewH; y++)
            for (int x = 0; x < kViewW; x++) {
                const unsigned char *a = render.At(x, y), *b = shot.At(kViewX + x, kViewY + y);
                int d = 0;
                for (int c = 0; c < 3; c++)
                    d = std::max(d, std::abs(a[c] - b[c]));
                if (d == 0)
                    continue;
                if (InFpsLine(x, y)) {
                    masked++;
                    continue;
                }
                differing++;
                maxDiff = std::max(maxDiff, d);
            }
        std::printf("view area: %d of %d pixels differ outside the frame-rate line (largest difference %d), %d "
                    "inside it\n",
                    differing, kViewW * kViewH, maxDiff, masked);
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

} // namespace
