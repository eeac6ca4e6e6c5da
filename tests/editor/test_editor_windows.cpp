// The editor's windows end to end: the chooser dialogs as drawn and as answered by the keyboard,
// their place inside a small root window, a screenshot that cannot be written, and the root
// window resized by the user. Pictures are read back from the X server.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <algorithm>
#include <cstring>

using namespace editor_test;

namespace {

struct Box
{
    int x, y, w, h;
};
// The chooser's wanted place; lists 80 pixels below its top, at least 110 wide.
constexpr Box kChooser = {25, 280, 950, 340};

bool TitleBlue(const unsigned char *p) { return p[2] > p[0] + 60 && p[1] > p[0] + 15; }
bool Dark(const unsigned char *p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; }
// A selected list entry's colour (0, 0, 128); the view's clear colour is not.
bool Navy(const unsigned char *p) { return p[0] < 15 && p[1] < 15 && p[2] > 115 && p[2] < 140; }

int CountIn(const Shot &s, const Box &b, bool (*pred)(const unsigned char *))
{
    return s.Count(b.x, b.y, b.x + b.w, b.y + b.h, pred);
}

// The lists of a chooser as drawn, left to right: found by the white row at the top of their
// frames (above the focused list's dotted line), which runs from 2 pixels inside a list to 2
// pixels before its 17-pixel scroll bar.
std::vector<Box> ListsIn(const Shot &s, const Box &d)
{
    std::vector<Box> out;
    const int y = d.y + 80 + 2;
    for (int x = std::max(0, d.x); x < std::min(s.w, d.x + d.w); x++) {
        const int x0 = x;
        while (x < std::min(s.w, d.x + d.w) && IsWhite(s.At(x, y)))
            x++;
        if (x - x0 >= 50)
            out.push_back({x0 - 2, d.y + 80, x - x0 + 4 + 17, 200});
    }
    return out;
}

Box DialogBox(Editor &e)
{
    Box b = {0, 0, 0, 0};
    e.Geometry(OpenDialog(e), b.x, b.y, b.w, b.h);
    return b;
}

// A chooser drawn whole: title bar, every list with entries and a selection, OK and Cancel.
void ExpectChooserDrawn(const Shot &s, const Box &d, int lists);
bool ChooserDrawn(const Shot &s, const Box &d, int lists)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter quiet(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        ExpectChooserDrawn(s, d, lists);
    }
    return failures.size() == 0;
}
// Grabs the root window until the chooser is drawn whole (a software rasteriser under load
// paints a dialog of many widgets slowly), then checks the last picture.
void ExpectChooserDrawnSoon(Editor &e, const Box &d, int lists)
{
    Shot s;
    WaitFor([&] { return ChooserDrawn(s = e.GrabShell(), d, lists); }, 15000);
    ExpectChooserDrawn(s, d, lists);
}
void ExpectChooserDrawn(const Shot &s, const Box &d, int lists)
{
    Box title = {d.x + 4, d.y + 4, d.w - 30, 12};
    EXPECT_GT(CountIn(s, title, TitleBlue), title.w * title.h * 6 / 10) << "title bar";
    const std::vector<Box> found = ListsIn(s, d);
    ASSERT_EQ((int)found.size(), lists);
    for (int i = 0; i < lists; i++) {
        Box list = {found[i].x + 4, d.y + 84, found[i].w - 30, 190};
        EXPECT_GT(CountIn(s, list, [](const unsigned char *p) { return IsWhite(p); }), list.w * list.h / 4)
            << "list " << i;
        EXPECT_GT(CountIn(s, list, Dark), 30) << "entries of list " << i;
        EXPECT_GT(CountIn(s, list, Navy), 100) << "selection of list " << i;
    }
    EXPECT_GT(CountIn(s, {d.x + 10, d.y + d.h - 50, 100, 40}, Dark), 20) << "OK";
    EXPECT_GT(CountIn(s, {d.x + d.w - 110, d.y + d.h - 50, 100, 40}, Dark), 20) << "Cancel";
}

// The y of the first selected row of list i, from the list's top; -1 without one.
int SelectedRowY(const Shot &s, const Box &d, int i)
{
    const std::vector<Box> lists = ListsIn(s, d);
    if (i >= (int)lists.size())
        return -1;
    for (int y = d.y + 80; y < d.y + 280; y++)
        if (Navy(s.At(lists[i].x + 30, y)))
            return y - (d.y + 80);
    return -1;
}

// Windows of the program may go between a query and the next look at them.
class WindowsEditor : public SampleEditorTest
{
protected:
    void SetUp() override
    {
        SampleEditorTest::SetUp();
    }
    // An open dialog is closed before the program is asked to end.
    void TearDown() override
    {
        if (e.Running())
            e.Xdo("key Escape");
        SampleEditorTest::TearDown();
    }
};

// The sample with the program's default window sizes (640 x 480 root, 512 x 512 view).
class SmallRootEditor : public WindowsEditor
{
    void Prepare() override
    {
        WriteFile(e.Path("lacquer.ini"), "prefs\n{\n  model=models/car.kmf\n  size=4\n}\n");
    }
};

// A screenshot that cannot be written: its name is taken by a folder.
class BlockedScreenshotEditor : public WindowsEditor
{
    void Prepare() override { ASSERT_EQ(mkdir(e.Path("sshot_lacquer.tga").c_str(), 0755), 0); }
};

} // namespace

// The blend chooser shows everything at once; Esc after choosing entries with the mouse
// changes nothing, Enter applies them.
TEST_F(WindowsEditor, ChooserIsDrawnAndAnsweredByTheKeyboard)
{
    ASSERT_GT(CoverageRatio(e), 0.85);
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    Box d = DialogBox(e);
    EXPECT_EQ(d.x, kChooser.x);
    EXPECT_EQ(d.y, kChooser.y);
    ExpectChooserDrawnSoon(e, d, 2);
    const std::vector<Box> lists = ListsIn(e.GrabShell(), d);
    ASSERT_EQ(lists.size(), 2u);

    ASSERT_TRUE(e.Click(e.shell, lists[0].x + 40, d.y + 80 + 8));  // "Zero (0)"
    ASSERT_TRUE(e.Click(e.shell, lists[1].x + 40, d.y + 80 + 26)); // "One (1)"
    e.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(e, false)) << "Esc closes the chooser";
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_GT(CoverageRatio(e), 0.85) << "Esc must leave the shader unchanged";

    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    ASSERT_TRUE(e.Click(e.shell, lists[0].x + 40, d.y + 80 + 8));
    ASSERT_TRUE(e.Click(e.shell, lists[1].x + 40, d.y + 80 + 26));
    e.Xdo("key Return");
    ASSERT_TRUE(WaitDialog(e, false)) << "Enter acts as OK";
    EXPECT_TRUE(WaitFor([&] { return CoverageRatio(e, 2) < 0.7; }, 15000)) << "Enter applies the choice";
}

// The blend chooser from the keyboard alone: the first list has the focus, Home and Down move
// its selection, Tab goes to the next list, Enter applies; a double click on an entry applies
// as OK does.
TEST_F(WindowsEditor, ChooserAnsweredByKeysAndDoubleClick)
{
    ASSERT_GT(CoverageRatio(e), 0.85);
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    Box d = DialogBox(e);
    ExpectChooserDrawnSoon(e, d, 2);
    e.Xdo("key --delay 150 Home Tab Home Down");
    Shot s;
    WaitFor([&] { return SelectedRowY(s = e.GrabShell(), d, 0) == 4 && SelectedRowY(s, d, 1) > 4; }, 10000);
    EXPECT_EQ(SelectedRowY(s, d, 0), 4) << "Zero (0), the first entry";
    const int row = SelectedRowY(s, d, 1);
    EXPECT_GT(row, 4) << "One (1), the second entry";
    e.Xdo("key Return");
    ASSERT_TRUE(WaitDialog(e, false));
    EXPECT_TRUE(WaitFor([&] { return CoverageRatio(e, 2) < 0.7; }, 15000)) << "the keys' choice applied";

    e.Key("ctrl+z");
    ASSERT_TRUE(WaitFor([&] { return CoverageRatio(e, 2) > 0.85; }, 15000));
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    ExpectChooserDrawnSoon(e, d, 2);
    const std::vector<Box> lists = ListsIn(e.GrabShell(), d);
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_TRUE(e.Click(e.shell, lists[0].x + 40, d.y + 80 + 8)); // "Zero (0)"
    Editor::Xdo("mousemove --window " + std::to_string(e.shell) + " " + std::to_string(lists[1].x + 40) + " " +
                std::to_string(d.y + 80 + row + 4) + " click --repeat 2 --delay 60 1");
    ASSERT_TRUE(WaitDialog(e, false)) << "a double click acts as OK";
    EXPECT_TRUE(WaitFor([&] { return CoverageRatio(e, 2) < 0.7; }, 15000)) << "the double click's choice applied";
}

// Enter in the main window after an operation does not repeat it: after "No blend func" on
// layer 0 and Page Down, layer 1 keeps its alpha blending (its chooser preselects "Source
// alpha", the seventh entry, not "One (1)").
TEST_F(WindowsEditor, EnterDoesNotRepeatTheLastOperation)
{
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1))); // "No blend func"
    e.Key("Next");
    e.Key("Return");
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    Box d = DialogBox(e);
    ExpectChooserDrawnSoon(e, d, 2);
    int y = SelectedRowY(e.GrabShell(), d, 0);
    EXPECT_GT(y, 60) << "layer 1's source factor was changed";
    e.Xdo("key Escape");
    EXPECT_TRUE(WaitDialog(e, false));
}

// In a 640 x 480 root window the 950 x 340 chooser is moved up and cut to the window's width,
// so that its title bar, OK and Cancel are on screen.
TEST_F(SmallRootEditor, ChooserStaysInsideTheRootWindow)
{
    int rx, ry, rw, rh;
    ASSERT_TRUE(e.Geometry(e.shell, rx, ry, rw, rh));
    ASSERT_EQ(rw, 640);
    ASSERT_EQ(rh, 480);
    ASSERT_TRUE(e.Click(e.shell, 16 + 512 + 10 + 40, OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    Box d = DialogBox(e);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 480 - 340);
    EXPECT_EQ(d.w, 640);
    EXPECT_EQ(d.h, 340);
    ExpectChooserDrawnSoon(e, d, 2);
    e.Xdo("key Return");
    EXPECT_TRUE(WaitDialog(e, false));
}

// F12 with the screenshot's name taken by a folder: a message box says so, the log has it,
// Enter closes the box and the program goes on.
TEST_F(BlockedScreenshotEditor, UnwritableScreenshotIsReported)
{
    e.Key("F12");
    ASSERT_TRUE(WaitDialog(e, true)) << e.Log();
    Box d = DialogBox(e);
    auto title = [&](const Shot &s) { return CountIn(s, {d.x + 4, d.y + 4, d.w - 30, 12}, TitleBlue); };
    auto text = [&](const Shot &s) { return CountIn(s, {d.x + 10, d.y + 30, d.w - 20, d.h - 80}, Dark); };
    Shot s;
    WaitFor([&] { s = e.GrabShell(); return title(s) > (d.w - 30) * 12 / 2 && text(s) > 100; }, 15000);
    EXPECT_GT(title(s), (d.w - 30) * 12 / 2);
    EXPECT_GT(text(s), 100) << "the message";
    EXPECT_NE(e.Log().find("Can't write the screenshot sshot_lacquer.tga"), std::string::npos) << e.Log();
    EXPECT_NE(ReadFile(e.Path("QLOG.txt")).find("Can't write the screenshot"), std::string::npos);
    e.Xdo("key Return");
    EXPECT_TRUE(WaitDialog(e, false));
    EXPECT_TRUE(e.Running());
}

// The user resizes the root window: the view keeps its margins, the panels follow its edges,
// the screenshot has the new size and a click on an operation button at its new place opens
// its chooser. Shrunk far, the view stays 64 x 64 at least.
TEST_F(WindowsEditor, RootWindowFollowsTheUsersSize)
{
    ASSERT_TRUE(Editor::Xdo("windowsize " + std::to_string(e.shell) + " 1200 900"));
    const int vw = 1200 - 1000 + kViewW, vh = 900 - 800 + kViewH;
    int x, y, w, h;
    EXPECT_TRUE(WaitFor([&] { return e.Geometry(e.view, x, y, w, h) && w == vw && h == vh; }, 10000))
        << w << " x " << h;
    EXPECT_EQ(x, kViewX);
    EXPECT_EQ(y, kViewY);

    // Drawn where the widgets now are: the first operation button's label beside the new view,
    // the first shader button's below it.
    auto op = [&](const Shot &s) { return CountIn(s, {kViewX + vw + 10 + 10, kViewY + 77 + 8, 130, 20}, Dark); };
    auto shader = [&](const Shot &s) { return CountIn(s, {kViewX + 10, kViewY + vh + 10 + 8, 110, 20}, Dark); };
    Shot s;
    WaitFor([&] { s = e.GrabShell(); return op(s) > 30 && shader(s) > 30; }, 15000);
    ASSERT_EQ(s.w, 1200);
    EXPECT_GT(op(s), 30) << "operation button";
    EXPECT_GT(shader(s), 30) << "shader button";

    std::remove(e.Path("sshot_lacquer.tga").c_str());
    e.Key("F12");
    std::string tga;
    ASSERT_TRUE(WaitFor([&] { return (tga = ReadFile(e.Path("sshot_lacquer.tga"))).size() > 18; }, 10000));
    const unsigned char *b = (const unsigned char *)tga.data();
    EXPECT_EQ(b[12] | b[13] << 8, 1200);
    EXPECT_EQ(b[14] | b[15] << 8, 900);

    ASSERT_TRUE(e.Click(e.shell, OpButtonX(vw), OpButtonY(0)));
    EXPECT_TRUE(WaitDialog(e, true)) << "the operation button at its new place";
    e.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(e, false));

    ASSERT_TRUE(Editor::Xdo("windowsize " + std::to_string(e.shell) + " 300 260"));
    EXPECT_TRUE(WaitFor([&] { return e.Geometry(e.view, x, y, w, h) && w == 68 && h == 64; }, 10000))
        << w << " x " << h;
    EXPECT_TRUE(e.Running());
}
