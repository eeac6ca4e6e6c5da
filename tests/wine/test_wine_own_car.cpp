// One's own cars in the Windows build under Wine: a car named by a relative Windows path from
// another folder, Open... through the common dialog, files dropped on the window by another X
// client, and the edits recovered after the program was killed. The program is judged by its
// title, its log and the F12 screenshots it writes into the folder of the car it has open. Set
// LACQUER_E2E_SHOTS to a folder to get a picture of the screen at each new state there.
#include <gtest/gtest.h>

#include "support/xdnd_source.h"
#include "wine_editor.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace editor_test;

namespace
{

const char kCarA[] = " - models/edit.shd";
const char kCarB[] = " - models/green.shd";

int RedOnModel(const Shot &s)
{
    return s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kCol, IsRed);
}

bool IsCyan(const unsigned char *p)
{
    return p[0] < 60 && p[1] > 150 && p[2] > 200;
}
bool IsPanelGrey(const unsigned char *p)
{
    return p[0] > 150 && p[0] == p[1] && p[1] == p[2];
}

// Pixels of the last model column (the whole shader drawn) that differ between two pictures.
int ChangedInShader(const Shot &a, const Shot &b)
{
    if (a.w != b.w || a.h != b.h)
        return kCol * kCol;
    return a.Count(kViewX + 2 * kCol, kViewY, kViewX + 3 * kCol, kViewY + kCol,
                   [&](const unsigned char *p)
                   {
                       const unsigned char *q = b.rgb.data() + (p - a.rgb.data());
                       return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
                   });
}

// Drops the files on the view at (x, y) in the view, as a file manager does (Wine hands the
// drop to the program as WM_DROPFILES); true once the program said it took them.
bool DropOnView(WineEditor &e, const std::vector<std::string> &paths, int x, int y)
{
    xdnd::Source src;
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(e.dpy, e.shell, DefaultRootWindow(e.dpy), kViewX + x, kViewY + y, &rootX, &rootY, &child);
    return src.dpy && src.DropFiles(e.shell, rootX, rootY, paths);
}

// The screen as the user sees it, into LACQUER_E2E_SHOTS/wine_<name>.png when that is set.
void ScreenShot(const char *name)
{
    if (const char *dir = getenv("LACQUER_E2E_SHOTS"))
        if (system((std::string("import -window root '") + dir + "/wine_" + name + ".png'").c_str()) != 0)
            fprintf(stderr, "no screenshot %s\n", name);
}

// Two cars beside the folder the program starts in (work/): A, a copy of the sample, and B, one
// whose model and shader file are green.kmf and green.shd and whose body paint is solid green.
class WineOwnCar : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HaveWineTools())
            GTEST_SKIP() << "wine or xdotool missing";
        ASSERT_NE(e.dpy, nullptr);
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directory(e.Path("work"), ec);
        for (const char *car : {"A", "B"})
        {
            fs::copy(LACQUER_SOURCE_DIR "/sample", e.Path(car), fs::copy_options::recursive, ec);
            ASSERT_FALSE(ec) << ec.message();
        }
        fs::rename(e.Path("B/models/car.kmf"), e.Path("B/models/green.kmf"), ec);
        fs::rename(e.Path("B/models/edit.shd"), e.Path("B/models/green.shd"), ec);
        ASSERT_FALSE(ec) << ec.message();
        std::string ini = ReadFile(e.Path("B/lacquer.ini"));
        const size_t model = ini.find("model=models/car.kmf");
        ASSERT_NE(model, std::string::npos) << ini;
        ini.replace(model, strlen("model=models/car.kmf"), "model=models/green.kmf");
        ASSERT_TRUE(WriteFile(e.Path("B/lacquer.ini"), ini));
        ASSERT_TRUE(WriteFile(e.Path("B/models/paint.tga"), SolidTGA(8, 8, 40, 220, 40)));
        e.startIn = "work";
    }
    void TearDown() override
    {
        if (!e.Running())
            return;
        e.Key("shift+q");
        if (e.WaitExit(5000) == -1)
            e.Key("d"); // the unsaved-changes question: discard
        EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000))) << e.Log();
    }

    WineEditor e{"/tmp/lacquer_wineown_XXXXXX"};
};

} // namespace

// Started in work/ with "..\A\models\car.kmf" (a relative path with backslashes), the program
// opens car A: the title names its shader file and the view its red body. ctrl+O shows the common
// dialog titled "Open..."; B's model typed as a Windows path (drive letter, backslashes) and Enter
// open car B: the title names B's shader file and the body turns green.
TEST_F(WineOwnCar, RelativeArgumentThenOpenDialog)
{
    e.args = {"..\\A\\models\\car.kmf", "--angles", "20,30,0"};
    ASSERT_TRUE(e.Start()) << e.Log();
    EXPECT_TRUE(e.WaitTitle(kCarA)) << e.Title();
    Shot s = e.ViewShown("A");
    ASSERT_GT(s.w, 0) << e.Log();
    for (int k = 0; k < 3; k++)
        EXPECT_GT(s.Count(kViewX + k * kCol, kViewY, kViewX + (k + 1) * kCol, kViewY + kCol, IsRed), 300)
            << "column " << k;
    EXPECT_LT(GreenOnModel(s), 500);
    const int redBefore = RedOnModel(s);
    ScreenShot("car_a");

    ASSERT_TRUE(e.Key("ctrl+o"));
    ASSERT_TRUE(WaitFor([&] { return e.FindNamed("Open...", true) != 0; }, 30000)) << e.Log();
    ScreenShot("open_dialog");
    ASSERT_TRUE(e.ChooseInDialog("Open...", e.WindowsPath("B/models/green.kmf"))) << e.Log();
    EXPECT_TRUE(e.WaitTitle(kCarB)) << e.Title() << "\n" << e.Log();
    EXPECT_TRUE(WaitFor(
        [&]
        {
            s = e.Screenshot("B");
            return GreenOnModel(s) > 3000 && RedOnModel(s) < redBefore / 4;
        },
        20000))
        << "green pixels on the model: " << GreenOnModel(s) << ", red " << RedOnModel(s) << " (" << redBefore
        << " before)\n"
        << e.Log();
    ScreenShot("car_b_opened");
}

// A model dropped on the view opens its car; a picture dropped on the second thumbnail becomes
// that layer's map: the thumbnail shows it and the title gets the changed mark.
TEST_F(WineOwnCar, DroppedModelOpensAndDroppedPictureBecomesTheLayersMap)
{
    e.args = {e.WindowsPath("A/models/car.kmf"), "--angles", "20,30,0"};
    ASSERT_TRUE(e.Start()) << e.Log();
    ASSERT_TRUE(e.WaitTitle(kCarA)) << e.Title();
    ASSERT_GT(e.ViewShown("A").w, 0) << e.Log();

    ASSERT_TRUE(DropOnView(e, {e.Path("B/models/green.kmf")}, kViewW / 2, kViewH / 2)) << e.Log();
    EXPECT_TRUE(e.WaitTitle(kCarB)) << e.Title() << "\n" << e.Log();
    Shot s;
    EXPECT_TRUE(WaitFor([&] { return GreenOnModel(s = e.Screenshot("B")) > 3000; }, 20000))
        << "green pixels on the model: " << GreenOnModel(s) << "\n"
        << e.Log();
    ScreenShot("dropped_model");

    const int all = 130 * 130;
    ASSERT_LT(InThumbnail(s, 1, IsCyan), all / 10);
    ASSERT_TRUE(WriteFile(e.Path("cyan.tga"), SolidTGA(8, 8, 0, 200, 255)));
    ASSERT_TRUE(DropOnView(e, {e.Path("cyan.tga")}, 105 + 180, kViewH - 105)) << e.Log();
    EXPECT_TRUE(e.WaitTitle(std::string(kCarB) + " *")) << e.Title();
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(s = e.Screenshot("B"), 1, IsCyan) > all * 9 / 10; }, 20000))
        << "cyan pixels in the second thumbnail: " << InThumbnail(s, 1, IsCyan) << "\n"
        << e.Log();
    ScreenShot("dropped_picture");
}

// Two edits ("No blend func" on the body's second and third layers), the program killed hard,
// started again on the same car: the question about the unsaved changes shows in the middle of
// the root window, which is drawn behind it; Enter recovers both edits, as the log says, with the
// changed mark and the picture from before the crash.
TEST_F(WineOwnCar, KilledProgramsEditsRecovered)
{
    e.args = {"..\\A\\models\\car.kmf", "--angles", "20,30,0"};
    const std::string original = ReadFile(e.Path("A/models/edit.shd"));
    ASSERT_TRUE(e.Start()) << e.Log();
    const Shot untouched = e.ViewShown("A");
    ASSERT_GT(untouched.w, 0) << e.Log();
    for (int layer = 1; layer <= 2; layer++)
    {
        ASSERT_TRUE(e.Key("Next"));
        ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1)));
    }
    ASSERT_TRUE(e.WaitTitle(std::string(kCarA) + " *")) << e.Title();
    Shot edited;
    ASSERT_TRUE(WaitFor([&] { return ChangedInShader(untouched, edited = e.Screenshot("A")) > 1000; }, 20000))
        << "the edits do not show";
    int journals = 0;
    std::error_code ec;
    for (const auto &f : std::filesystem::directory_iterator(e.Path(".config/lacquer"), ec))
        journals += f.path().filename().string().rfind("journal-", 0) == 0;
    EXPECT_EQ(journals, 1);

    ASSERT_EQ(kill(e.pid, SIGKILL), 0);
    const int st = e.WaitExit(20000);
    ASSERT_TRUE(st != -1 && WIFSIGNALED(st)) << "status " << st;
    ASSERT_EQ(ReadFile(e.Path("A/models/edit.shd")), original);

    ASSERT_TRUE(e.Start()) << e.Log();
    // The dialog: its grey body across the middle of the sample's 1000 x 800 root window, its
    // title bar above; the panels right of the view are drawn too.
    const int cx = 500, cy = 400;
    Shot screen;
    const auto asked = [&]
    {
        screen = e.GrabShell();
        return screen.w == 1000 && screen.Count(cx - 200, cy - 10, cx + 200, cy + 30, IsPanelGrey) > 400 * 40 * 3 / 4 &&
               screen.Count(cx - 200, cy - 60, cx + 200, cy - 10,
                            [](const unsigned char *p) { return p[2] > p[0] + 40; }) > 400 * 10;
    };
    ASSERT_TRUE(WaitFor(asked, 30000)) << "no question\n" << e.Log();
    ScreenShot("recover_question");
    const int panel = kViewX + kViewW + 10;
    EXPECT_GT(screen.Count(panel, kViewY, screen.w, kViewY + kViewH, IsPanelGrey), (screen.w - panel) * kViewH / 2)
        << "the root window is not drawn behind the question";

    ASSERT_TRUE(e.Key("Return"));
    EXPECT_TRUE(e.WaitTitle(std::string(kCarA) + " *")) << e.Title();
    EXPECT_TRUE(WaitFor(
        [&]
        { return ReadFile(e.Path("A/QLOG.txt")).find("Recovered 2 changes to models/edit.shd") != std::string::npos; },
        10000))
        << ReadFile(e.Path("A/QLOG.txt"));
    Shot recovered;
    EXPECT_TRUE(WaitFor([&] { return ChangedInShader(edited, recovered = e.Screenshot("A")) < 50; }, 20000))
        << ChangedInShader(edited, recovered) << " pixels of the whole shader differ from before the crash";
    ScreenShot("recovered");
}
