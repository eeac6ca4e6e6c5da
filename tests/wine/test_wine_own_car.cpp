// One's own cars in the Windows build under Wine: a car named by a relative Windows path from
// another folder, Open... through the common dialog. The program is judged by its title and by
// the F12 screenshots it writes into the folder of the car it has open. Set LACQUER_E2E_SHOTS to
// a folder to get a picture of the screen at each new state there.
#include <gtest/gtest.h>

#include "wine_editor.h"

#include <cstring>
#include <filesystem>
#include <string>

using namespace editor_test;

namespace
{

const char kCarA[] = " - models/edit.shd";
const char kCarB[] = " - models/green.shd";

int RedOnModel(const Shot &s)
{
    return s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kCol, IsRed);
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
