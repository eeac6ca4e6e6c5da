// Opening and saving one's own cars end to end, with the editor started in a folder that is
// none of theirs: Open... and Save as... through the toolkit's dialogs, files dropped on the
// window by an XDND source, the recent files across two runs, and an interchange model opened,
// edited and saved as a car. Set LACQUER_E2E_SHOTS to a folder to get a screenshot of each new
// state there.
#include <gtest/gtest.h>

#include "editor_driver.h"
#include "support/xdnd_source.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace editor_test;

namespace
{

const std::string kTitle = "Lacquer shader editor v2.0 - ";

bool IsGreen(const unsigned char *p)
{
    return p[1] > p[0] + 50 && p[1] > p[2] + 50;
}
bool IsCyan(const unsigned char *p)
{
    return p[0] < 60 && p[1] > 150 && p[2] > 200;
}
bool IsOrange(const unsigned char *p)
{
    return p[0] > p[1] + 30 && p[1] > p[2] + 30;
}

// Pixels of the three model columns (the view's top band) for which the predicate holds.
int InModels(const Shot &s, bool (*pred)(const unsigned char *))
{
    return s.Count(0, 0, s.w, kCol, pred);
}
// Pixels inside thumbnail i's picture (150 pixels wide, centred 105 + 180 i from the view's left
// and 105 from its bottom) for which the predicate holds.
int InThumbnail(const Shot &s, int i, bool (*pred)(const unsigned char *))
{
    const int cx = 105 + 180 * i, cy = s.h - 105;
    return s.Count(cx - 70, cy - 70, cx + 70, cy + 70, pred);
}
const int kThumbnail = 140 * 140;

// The whole screen as a PNG file in $LACQUER_E2E_SHOTS, for a person to look at.
void Snap(const std::string &name)
{
    if (const char *dir = getenv("LACQUER_E2E_SHOTS"))
        system(("import -window root '" + std::string(dir) + "/" + name + ".png' 2>/dev/null").c_str());
}

// Row i of a chooser's first list, in the chooser's window: its middle is RowY(i), its text
// starts at kRowX.
constexpr int kRowX = 12;
int RowY(int i)
{
    return 92 + 16 * i;
}
// Dark text pixels of row i (black: a file that is there), and grey ones (greyed: gone).
int RowText(const Shot &s, int i, bool greyed)
{
    return s.Count(kRowX, RowY(i) - 7, kRowX + 200, RowY(i) + 7,
                   [&](const unsigned char *p)
                   {
                       const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
                       return hi - lo < 12 && (greyed ? lo > 90 && hi < 180 : hi < 60);
                   });
}
// Row i is the selected one: the selection's dark blue behind it.
bool RowSelected(const Shot &s, int i)
{
    return s.Count(kRowX, RowY(i) - 7, kRowX + 60, RowY(i) + 7,
                   [](const unsigned char *p) { return p[2] > 100 && p[0] < 40 && p[1] < 40; }) > 200;
}

// A chooser's OK button, at its bottom left.
void ClickOk(Editor &e, Window chooser)
{
    int x, y, w, h;
    if (e.Geometry(chooser, x, y, w, h))
        e.Click(chooser, 60, h - 30);
}

// Waits for a dialog inside the root window to open and be drawn (a window just mapped is
// black); its window, or 0.
Window PaintedDialog(Editor &e)
{
    Window d = 0;
    WaitFor(
        [&]
        {
            d = OpenDialog(e);
            const Shot s = e.Grab(d);
            const auto black = [](const unsigned char *p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; };
            return d && s.w > 0 && s.Count(0, 0, s.w, s.h, black) < s.w * s.h / 10;
        },
        10000);
    return d;
}

// Waits for a window of the toolkit (a file dialog) with the title to show.
bool Shows(const std::string &title)
{
    return system(("timeout 60 xdotool search --sync --onlyvisible --name '" + title + "' >/dev/null 2>&1").c_str()) ==
           0;
}

// Drops the files on the editor's view at (x, y) in the view, as a file manager does; true once
// the program said it took them.
bool Drop(Editor &e, const std::vector<std::string> &paths, int x, int y)
{
    xdnd::Source src;
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(e.dpy, e.view, DefaultRootWindow(e.dpy), x, y, &rootX, &rootY, &child);
    return src.dpy && src.DropFiles(e.shell, rootX, rootY, paths);
}

// The cars, in a folder of their own: A, a copy of the sample, and B, one whose body paint is
// solid green and whose model and shader file are green.kmf and green.shd. Each editor starts in
// its own scratch folder with its own settings and data folders.
class OwnCar : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool missing";
        setenv("NO_AT_BRIDGE", "1", 1);
        ASSERT_FALSE(cars.Path().empty());
        MakeCar("A", false);
        MakeCar("B", true);
    }

    std::string Car(const std::string &rel) const { return cars.Path() + "/" + rel; }
    void MakeCar(const std::string &name, bool green)
    {
        const std::string dir = Car(name);
        ASSERT_EQ(system(("mkdir -p '" + dir + "' && cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'").c_str()),
                  0);
        if (!green)
            return;
        ASSERT_EQ(system(("cd '" + dir + "/models' && mv car.kmf green.kmf && mv edit.shd green.shd && sed -i " +
                          "'s/models\\/car.kmf/models\\/green.kmf/' ../lacquer.ini")
                             .c_str()),
                  0);
        ASSERT_TRUE(WriteFile(dir + "/models/paint.tga", SolidTGA(8, 8, 40, 220, 40)));
    }

    // Starts the editor on the paths, the model's rotation fixed.
    void Start(Editor &e, const std::vector<std::string> &paths)
    {
        e.args = {"--angles=20,30,0"};
        e.args.insert(e.args.end(), paths.begin(), paths.end());
        ASSERT_TRUE(e.Start()) << e.Log();
    }
    static bool WaitTitle(Editor &e, const std::string &document, int timeoutMs = 20000)
    {
        return WaitFor([&] { return e.Title(e.shell) == kTitle + document; }, timeoutMs);
    }
    // Ends the program; asked about changes, discards them.
    static void Quit(Editor &e)
    {
        e.Key("shift+q");
        if (e.WaitExit(3000) == -1 && OpenDialog(e))
            e.Xdo("key d");
        const int st = e.WaitExit(15000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    }
    // An edit of the body's layer 0 ("No blend func"): the title gets its mark.
    static void Edit(Editor &e, const std::string &document)
    {
        ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1)));
        ASSERT_TRUE(WaitTitle(e, document + " *")) << e.Title(e.shell);
    }

    testfs::TempDir cars{"lacquer_cars_"};
};

} // namespace

// Open... with an unsaved edit: the question comes after the dialog; Cancel keeps the car, the
// edit and the file; Discard opens the other car: its name in the title, its green on screen.
TEST_F(OwnCar, OpenAsksAboutUnsavedChangesThenOpensTheOtherCar)
{
    Editor e;
    Start(e, {Car("A/models/car.kmf")});
    ASSERT_TRUE(WaitTitle(e, "models/edit.shd")) << e.Title(e.shell);
    const std::string original = ReadFile(Car("A/models/edit.shd"));
    const Shot a = e.GrabView();
    EXPECT_LT(InModels(a, IsGreen), 300);
    EXPECT_GT(InThumbnail(a, 0, IsRed), kThumbnail / 2) << "the red paint";
    Snap("open_1_car_a");
    Edit(e, "models/edit.shd");

    e.Key("ctrl+o");
    ASSERT_TRUE(e.ChooseInFileDialog("Open...", Car("B/models/green.kmf")));
    ASSERT_TRUE(PaintedDialog(e)) << "Unsaved changes";
    // Behind the question the view shows the car, not what the file dialog left there.
    EXPECT_GT(InThumbnail(e.GrabView(), 0, IsRed), kThumbnail / 2);
    Snap("open_2_unsaved_changes");
    e.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(e, false));
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(e.Title(e.shell), kTitle + "models/edit.shd *");
    EXPECT_LT(InModels(e.GrabView(), IsGreen), 300);
    EXPECT_EQ(ReadFile(Car("A/models/edit.shd")), original);

    e.Key("ctrl+o");
    ASSERT_TRUE(e.ChooseInFileDialog("Open...", Car("B/models/green.kmf")));
    ASSERT_TRUE(WaitDialog(e, true)) << "Unsaved changes";
    e.Xdo("key d");
    ASSERT_TRUE(WaitTitle(e, "models/green.shd")) << e.Title(e.shell) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return InModels(e.GrabView(), IsGreen) > 3000; }, 20000))
        << InModels(e.GrabView(), IsGreen);
    EXPECT_GT(InThumbnail(e.GrabView(), 0, IsGreen), kThumbnail * 9 / 10);
    Snap("open_3_car_b");
    EXPECT_EQ(ReadFile(Car("A/models/edit.shd")), original);
    Quit(e);
}

// A save refused (the file is read-only) asks whether to save elsewhere: Enter brings the save
// dialog. Save as... (ctrl+shift+S) writes the edit into another folder with the map names
// rewritten to name the same pictures from there, and the document is the new file; opened
// again, every map loads.
TEST_F(OwnCar, SaveAsWritesElsewhereAndAReadOnlyFileOffersIt)
{
    Editor e;
    Start(e, {Car("A/models/car.kmf")});
    ASSERT_TRUE(WaitTitle(e, "models/edit.shd")) << e.Title(e.shell);
    const std::string file = Car("A/models/edit.shd"), original = ReadFile(file);
    Edit(e, "models/edit.shd");

    ASSERT_EQ(system(("chmod 444 '" + file + "'").c_str()), 0);
    e.Key("ctrl+s");
    ASSERT_TRUE(PaintedDialog(e)) << "the question" << e.Log();
    Snap("save_1_not_saved");
    e.Xdo("key Return");
    ASSERT_TRUE(Shows("Save as...")) << "the save dialog after Enter";
    Snap("save_2_save_dialog");
    ASSERT_TRUE(e.CancelFileDialog("Save as...")) << "the save dialog after Enter";
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(e.Title(e.shell), kTitle + "models/edit.shd *");
    EXPECT_EQ(ReadFile(file), original);

    ASSERT_TRUE(testfs::MakeDir(Car("C")));
    const std::string saved = Car("C/saved.shd");
    e.Key("ctrl+shift+s");
    ASSERT_TRUE(e.ChooseInFileDialog("Save as...", saved, true));
    ASSERT_TRUE(WaitTitle(e, saved)) << e.Title(e.shell) << e.Log();
    const std::string text = ReadFile(saved);
    EXPECT_EQ(ReadFile(file), original);
    // The map names name the car's pictures from C; put back, the edit is what differs.
    EXPECT_NE(text.find("map=../A/models/paint.tga"), std::string::npos) << text;
    EXPECT_EQ(text.find("map=paint.tga"), std::string::npos) << text;
    std::string back = text;
    for (size_t at; (at = back.find("map=../A/models/")) != std::string::npos;)
        back.erase(at + 4, 12);
    EXPECT_NE(back, original);
    EXPECT_NEAR((double)back.size(), (double)original.size(), 40) << back;
    Snap("save_3_saved_as");

    const size_t logged = e.Log().size();
    e.Key("ctrl+o");
    ASSERT_TRUE(e.ChooseInFileDialog("Open...", saved));
    ASSERT_TRUE(WaitFor([&] { return e.Log().find("Title: ", logged) != std::string::npos; }, 20000));
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(e.Log().find("Can't load map", logged), std::string::npos) << e.Log().substr(logged);
    // The paint's picture with its stripes (a map that cannot be read is solid red), the dirt.
    const Shot reopened = e.GrabView();
    EXPECT_GT(InThumbnail(reopened, 0, IsRed), kThumbnail / 2);
    EXPECT_GT(InThumbnail(reopened, 0, IsWhite), kThumbnail / 20);
    EXPECT_LT(InThumbnail(reopened, 1, IsRed), kThumbnail / 20);
    Snap("save_4_reopened");
    Quit(e);
}

// A model dropped on the window opens its car; a picture dropped on the second thumbnail becomes
// that layer's map, and one undo takes it back.
TEST_F(OwnCar, DroppedModelOpensAndDroppedPictureBecomesTheLayersMap)
{
    Editor e;
    Start(e, {Car("A/models/car.kmf")});
    ASSERT_TRUE(WaitTitle(e, "models/edit.shd")) << e.Title(e.shell);
    ASSERT_TRUE(Drop(e, {Car("B/models/green.kmf")}, 400, 300)) << e.Log();
    ASSERT_TRUE(WaitTitle(e, "models/green.shd")) << e.Title(e.shell) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return InModels(e.GrabView(), IsGreen) > 3000; }, 20000));
    Snap("drop_1_car_b");

    const std::string picture = Car("cyan.tga");
    ASSERT_TRUE(WriteFile(picture, SolidTGA(16, 16, 0, 200, 255)));
    const Shot before = e.GrabView();
    ASSERT_LT(InThumbnail(before, 1, IsCyan), kThumbnail / 20);
    ASSERT_TRUE(Drop(e, {picture}, 105 + 180, before.h - 105)) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), 1, IsCyan) > kThumbnail * 9 / 10; }, 20000)) << e.Log();
    EXPECT_TRUE(WaitTitle(e, "models/green.shd *")) << e.Title(e.shell);
    EXPECT_LT(InThumbnail(e.GrabView(), 0, IsCyan), kThumbnail / 20) << "the first layer keeps its map";
    Snap("drop_2_picture_on_layer_2");

    e.Key("ctrl+z");
    EXPECT_TRUE(WaitTitle(e, "models/green.shd")) << "one step undone, nothing left to save: " << e.Title(e.shell);
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), 1, IsCyan) < kThumbnail / 20; }, 20000));
    Snap("drop_3_undone");
    Quit(e);
}

// The recent files outlive the program: car B opened in one run is listed first by the next,
// started on car A, and Enter opens it; a file deleted meanwhile is greyed and, chosen, says it
// no longer exists.
TEST_F(OwnCar, RecentFilesAcrossRestarts)
{
    MakeCar("Gone", false);
    const std::string config = Car("config");
    {
        Editor first;
        first.configHome = config;
        Start(first, {Car("Gone/models/car.kmf")});
        first.Key("ctrl+o");
        ASSERT_TRUE(first.ChooseInFileDialog("Open...", Car("B/models/green.kmf")));
        ASSERT_TRUE(WaitTitle(first, "models/green.shd")) << first.Log();
        Quit(first);
    }
    ASSERT_EQ(system(("rm -r '" + Car("Gone") + "'").c_str()), 0);

    Editor second;
    second.configHome = config;
    Start(second, {Car("A/models/car.kmf")});
    ASSERT_TRUE(WaitTitle(second, "models/edit.shd"));
    second.Key("ctrl+shift+o");
    // B's model (selected) and shader file, then the gone car's two files, greyed; the open
    // car's files are not offered.
    Window chooser = PaintedDialog(second);
    ASSERT_TRUE(chooser) << "the chooser";
    const Shot list = second.Grab(chooser);
    Snap("recent_1_chooser");
    EXPECT_GT(RowText(list, 0, false) + RowText(list, 1, false), 100) << "B's files";
    EXPECT_TRUE(RowSelected(list, 0));
    for (int row : {2, 3})
    {
        EXPECT_GT(RowText(list, row, true), 100) << "row " << row << " greyed";
        EXPECT_LT(RowText(list, row, false), 10) << "row " << row << " greyed";
    }
    EXPECT_LT(RowText(list, 4, false) + RowText(list, 4, true), 10) << "four files";
    second.Xdo("key Return");
    ASSERT_TRUE(WaitDialog(second, false));
    ASSERT_TRUE(WaitTitle(second, "models/green.shd")) << second.Title(second.shell) << second.Log();
    EXPECT_TRUE(WaitFor([&] { return InModels(second.GrabView(), IsGreen) > 3000; }, 20000));

    // Now A's files come first; the gone model is chosen.
    second.Key("ctrl+shift+o");
    ASSERT_TRUE(chooser = PaintedDialog(second)) << "the chooser";
    const size_t logged = second.Log().size();
    ASSERT_TRUE(second.Click(chooser, kRowX + 40, RowY(2)));
    EXPECT_TRUE(WaitFor([&] { return RowSelected(second.Grab(chooser), 2); }, 10000));
    Snap("recent_2_gone_file_chosen");
    ClickOk(second, chooser);
    ASSERT_TRUE(WaitDialog(second, false));
    EXPECT_TRUE(WaitFor(
        [&]
        { return second.Log().find(Car("Gone/models/car.kmf") + " no longer exists", logged) != std::string::npos; },
        10000))
        << second.Log().substr(logged);
    Snap("recent_3_no_longer_exists");
    EXPECT_EQ(second.Title(second.shell), kTitle + "models/green.shd");
    Quit(second);
}

// An OBJ with its material and picture, opened by Open...: converted, drawn, titled as not
// saved; an edit (culling off), then ctrl+S asks where: the model, its shader file with the edit
// and the picture are written into that folder; the next run on the written model has the edit.
TEST_F(OwnCar, InterchangeModelOpenedEditedSavedAndReopened)
{
    const std::string obj = Car("obj");
    ASSERT_TRUE(testfs::MakeDir(obj));
    std::string cube = "mtllib x.mtl\n";
    for (const char *v : {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"})
        cube += std::string("v ") + v + "\n";
    cube += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nusemtl crate\n"
            "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
            "f 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n";
    ASSERT_TRUE(WriteFile(obj + "/x.obj", cube));
    ASSERT_TRUE(WriteFile(obj + "/x.mtl", "newmtl crate\nKd 1 1 1\nmap_Kd crate.tga\n"));
    ASSERT_TRUE(WriteFile(obj + "/crate.tga", SolidTGA(8, 8, 240, 140, 20)));
    const std::string out = Car("out");
    ASSERT_TRUE(testfs::MakeDir(out));

    Editor e;
    Start(e, {Car("A/models/car.kmf")});
    e.Key("ctrl+o");
    ASSERT_TRUE(e.ChooseInFileDialog("Open...", obj + "/x.obj"));
    ASSERT_TRUE(WaitTitle(e, "x.obj (imported, not saved)")) << e.Title(e.shell) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return InModels(e.GrabView(), IsOrange) > 3000; }, 20000)) << "the cube";
    Snap("obj_1_imported");

    // Global mode, Culling: "None", OK.
    e.Key("m");
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    Window culling = PaintedDialog(e);
    ASSERT_TRUE(culling) << "the culling chooser";
    ASSERT_TRUE(e.Click(culling, kRowX + 20, RowY(0)));
    ClickOk(e, culling);
    ASSERT_TRUE(WaitDialog(e, false));
    ASSERT_TRUE(WaitTitle(e, "x.obj (imported, not saved) *")) << e.Title(e.shell);

    e.Key("ctrl+s");
    ASSERT_TRUE(Shows("Save as..."));
    Snap("obj_2_save_dialog");
    ASSERT_TRUE(e.ChooseInFileDialog("Save as...", out + "/x.kmf", true));
    ASSERT_TRUE(WaitTitle(e, "x.shd")) << e.Title(e.shell) << e.Log();
    for (const char *f : {"x.kmf", "x.shd", "crate.tga"})
        EXPECT_TRUE(std::filesystem::is_regular_file(out + "/" + f)) << f;
    EXPECT_FALSE(std::filesystem::exists(out + "/x.shd.bak")) << "no backup of a file the user never had";
    const std::string shd = ReadFile(out + "/x.shd");
    EXPECT_NE(shd.find("cull=none"), std::string::npos) << shd;
    EXPECT_NE(shd.find("map=crate.tga"), std::string::npos) << shd;
    EXPECT_TRUE(WaitFor([&] { return InModels(e.GrabView(), IsOrange) > 3000; }, 20000)) << "opened from there";
    Snap("obj_3_saved");
    Quit(e);

    Editor again;
    Start(again, {out + "/x.kmf"});
    ASSERT_TRUE(WaitTitle(again, "x.shd")) << again.Title(again.shell) << again.Log();
    EXPECT_TRUE(WaitFor([&] { return InModels(again.GrabView(), IsOrange) > 3000; }, 20000)) << "the cube";
    EXPECT_EQ(again.Log().find("Can't load map"), std::string::npos) << again.Log();
    EXPECT_EQ(ReadFile(out + "/x.shd"), shd);
    Snap("obj_4_reopened");
    // Its Culling chooser offers "None", the edit, as the shader's culling.
    again.Key("m");
    ASSERT_TRUE(again.Click(again.shell, OpButtonX(again.GrabView().w), OpButtonY(0)));
    culling = PaintedDialog(again);
    ASSERT_TRUE(culling) << "the culling chooser";
    const Shot offered = again.Grab(culling);
    EXPECT_TRUE(RowSelected(offered, 0)) << "None";
    EXPECT_FALSE(RowSelected(offered, 1)) << "Back";
    again.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(again, false));
    Quit(again);
}
