// The editor program end to end: started in a scratch folder (a copy of sample/ or a small
// scene written here), driven with xdotool and judged by its windows, pixels, files, output
// and exit status. The model turns with the clock, so pictures are compared by counts of
// coloured pixels inside the three model columns, never pixel by pixel.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <algorithm>
#include <cstring>

using namespace editor_test;

namespace {

// Red (paint) pixels in model column k of a view picture.
int RedInColumn(const Shot &s, int k) { return s.Count(k * kCol, 0, (k + 1) * kCol, kCol, IsRed); }
// The overlays' white lines, dimmed a little by fog: bright and without colour.
bool IsBrightNeutral(const unsigned char *p)
{
    int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 200 && hi - lo < 12;
}

// The smallest count over a few frames: the body turns, so one frame may show it edge-on.
int MinOverFrames(Editor &e, const std::function<int(const Shot &)> &measure, int frames = 4)
{
    int best = 1 << 30;
    for (int i = 0; i < frames; i++)
    {
        best = std::min(best, measure(e.GrabView()));
        e.WaitFrames(1);
    }
    return best;
}
int MaxOverFrames(Editor &e, const std::function<int(const Shot &)> &measure, int frames = 4)
{
    int best = 0;
    for (int i = 0; i < frames; i++)
    {
        best = std::max(best, measure(e.GrabView()));
        e.WaitFrames(1);
    }
    return best;
}

// The edited thumbnail has a white frame: a pixel just left of thumbnail i's picture.
bool FrameAround(const Shot &s, int i) { return IsWhite(s.At(105 + 180 * i - 79, s.h - 105)); }
int FramedThumbnail(const Shot &s)
{
    int found = -1;
    for (int i = 0; i < 4; i++)
        if (FrameAround(s, i))
            found = found == -1 ? i : -2;
    return found;
}

class SampleEditor : public SampleEditorTest
{
};

} // namespace

// Settings come from lacquer.ini, with defaults and integer expressions.
TEST(EditorSettings, WindowSizesFromSettings)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool missing";
    for (const WindowSizeCase &c : kWindowSizeCases)
    {
        SCOPED_TRACE(c.ini ? c.ini : "(no lacquer.ini)");
        Editor e;
        ASSERT_NE(e.dpy, nullptr);
        if (c.ini)
            WriteFile(e.Path("lacquer.ini"), c.ini);
        ASSERT_TRUE(e.Start()) << e.Log();
        int x, y, w, h;
        ASSERT_TRUE(e.Geometry(e.shell, x, y, w, h));
        EXPECT_EQ(w, c.shellW);
        EXPECT_EQ(h, c.shellH);
        ASSERT_TRUE(e.Geometry(e.view, x, y, w, h));
        EXPECT_EQ(x, 16);
        EXPECT_EQ(y, 32);
        EXPECT_EQ(w, c.viewW);
        EXPECT_EQ(h, c.viewH);
        // No model: the view shows its clear colour only.
        Shot s = e.GrabView();
        EXPECT_EQ(s.Count(0, 0, s.w, s.h / 2, IsRed), 0);
        e.Key("shift+q");
        int st = e.WaitExit(15000);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    }
}

// A model file that cannot be read is reported and the program runs on without it.
TEST(EditorSettings, UnreadableModelIsReported)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool missing";
    Editor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    WriteFile(e.Path("models/broken.kmf"), "KMF0 this is not a model");
    WriteFile(e.Path("lacquer.ini"), "prefs\n{\n  model=models/broken.kmf\n  size=3\n}\n");
    ASSERT_TRUE(e.Start()) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("Can't load model 'models/broken.kmf'") != std::string::npos; },
                        10000))
        << e.Log();
    EXPECT_TRUE(e.Running());
    Shot s = e.GrabView();
    EXPECT_EQ(s.Count(0, 0, s.w, s.h / 2, IsRed), 0);
    e.Key("shift+q");
    int st = e.WaitExit(15000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
}

// The sample loads completely and shows the painted body in all three columns.
TEST_F(SampleEditor, SampleLoadsEveryTextureAndShowsTheModel)
{
    std::string log = e.Log();
    EXPECT_EQ(log.find("Can't load map"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load material texture image"), std::string::npos) << log;
    EXPECT_EQ(log.find("Can't load model"), std::string::npos) << log;
    int x, y, w, h;
    ASSERT_TRUE(e.Geometry(e.view, x, y, w, h));
    EXPECT_EQ(w, kViewW);
    EXPECT_EQ(h, kViewH);
    // Seen side on, the paint is lit pale: red shows once the model has turned a little.
    for (int k = 0; k < 3; k++)
        EXPECT_TRUE(WaitFor([&] { return RedInColumn(e.GrabView(), k) > 300; }, 15000, 200)) << "column " << k;
    for (int k = 1; k < 3; k++)
        EXPECT_GT(MinOverFrames(e, [k](const Shot &s) { return Coverage(s, k); }), 1500) << "column " << k;
    // Layer 0 is edited at start: its thumbnail carries the frame.
    EXPECT_EQ(FramedThumbnail(e.GrabView()), 0);
}

// F12 writes the root window, with the view's pixels in it, to sshot_lacquer.tga.
TEST_F(SampleEditor, F12WritesTheRootWindow)
{
    e.Key("F12");
    // Read once the file is whole.
    std::string tga;
    ASSERT_TRUE(WaitFor(
        [&] {
            tga = ReadFile(e.Path("sshot_lacquer.tga"));
            return ReadTga(tga).w > 0;
        },
        10000));
    const unsigned char *b = (const unsigned char *)tga.data();
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8, bpp = b[16];
    int sx, sy, sw, sh;
    ASSERT_TRUE(e.Geometry(e.shell, sx, sy, sw, sh));
    EXPECT_EQ(w, sw);
    EXPECT_EQ(h, sh);
    ASSERT_TRUE(bpp == 32 || bpp == 24);
    const int bytes = bpp / 8;
    ASSERT_GE(tga.size(), 18 + (size_t)b[0] + (size_t)w * h * bytes);
    Shot s = ReadTga(tga);
    // The view area holds the scene: its clear colour over most of it and the painted body in
    // every column; the panels right of it are not the scene's colour.
    auto inView = [&](int x0, int y0, int x1, int y1, const std::function<bool(const unsigned char *)> &f) {
        return s.Count(kViewX + x0, kViewY + y0, kViewX + x1, kViewY + y1, f);
    };
    EXPECT_GT(inView(0, 0, kViewW, kViewH, IsBackground), kViewW * kViewH / 3);
    for (int k = 1; k < 3; k++)
        EXPECT_GT(inView(k * kCol, 0, (k + 1) * kCol, kCol, [](const unsigned char *p) { return !IsBackground(p); }),
                  1000)
            << "column " << k;
    EXPECT_LT(s.Count(kViewX + kViewW + 10, kViewY + 77, w, kViewY + 77 + 43 * 12, IsBackground), 100);
    // Upright: the edited thumbnail's frame is near the bottom of the view area, as on screen,
    EXPECT_TRUE(IsWhite(s.At(kViewX + 105 - 79, kViewY + kViewH - 105)));
    // and the blue title bar is at the top.
    auto blue = [](const unsigned char *p) { return p[2] > p[0] + 40; };
    EXPECT_TRUE(blue(s.At(w / 2, 8)));
    EXPECT_FALSE(blue(s.At(w / 2, h - 8)));
}

// The blend chooser: Esc keeps the picture; choosing Zero/One for the body's layer 0 makes the
// body vanish from column 1 (layer 0 alone) while column 2 (every layer) still shows it.
TEST_F(SampleEditor, BlendFunctionChooserChangesThePicture)
{
    double before = CoverageRatio(e);
    ASSERT_GT(before, 0.85);

    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    e.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(e, false));
    EXPECT_GT(CoverageRatio(e), 0.85) << "Esc must leave the shader unchanged";

    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    // Chooser at (25, 280); source list at (10, 80) in it, about 150 pixels wide (as its longest
    // entry), and the destination list right of it.
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 40, 280 + 80 + 8));        // "Zero (0)"
    ASSERT_TRUE(e.Click(e.shell, 25 + 240, 280 + 80 + 26));           // "One (1)"
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 50, 280 + 340 - 50 + 20)); // OK
    EXPECT_TRUE(WaitFor([&] { return CoverageRatio(e, 2) < 0.7; }, 15000)) << "before " << before;
    EXPECT_TRUE(e.Running());
}

// A click in the second thumbnail edits layer 1; Page Up and Page Down stop at the ends.
TEST_F(SampleEditor, ThumbnailsAndPagingChooseTheEditedLayer)
{
    e.Key("Prior");
    EXPECT_EQ(FramedThumbnail(e.GrabView()), 0);
    ASSERT_TRUE(e.Click(e.view, 105 + 180, kViewH - 105));
    EXPECT_TRUE(WaitFor([&] { return FramedThumbnail(e.GrabView()) == 1; }, 10000));
    // A click between thumbnails changes nothing.
    ASSERT_TRUE(e.Click(e.view, 195, kViewH - 105));
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(FramedThumbnail(e.GrabView()), 1);

    e.Key("Next");
    EXPECT_TRUE(WaitFor([&] { return FramedThumbnail(e.GrabView()) == 2; }, 10000));
    e.Key("Next");
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(FramedThumbnail(e.GrabView()), 2) << "Page Down on the last layer";
    e.Key("Prior");
    e.Key("Prior");
    EXPECT_TRUE(WaitFor([&] { return FramedThumbnail(e.GrabView()) == 0; }, 10000));
    e.Key("Prior");
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(FramedThumbnail(e.GrabView()), 0) << "Page Up on layer 0";
}

// W and N switch the white wireframe and normals overlays on and off. The scene keeps bright
// grey out of the picture (a dark body without highlights; the other parts get red stand-in
// textures), so bright grey pixels are the overlays' lines. Frames are slow under the
// sanitizers, so each change is waited for.
class OverlayEditor : public SampleEditor
{
protected:
    void Prepare() override
    {
        WriteFile(e.Path("models/edit.shd"), "shader_body\n{\n  layer0\n  {\n    map=tyre.jpg\n  }\n}\n");
    }
};

TEST_F(OverlayEditor, WAndNToggleOverlays)
{
    auto lines = [](const Shot &s) { return s.Count(kCol, 0, kViewW, kCol, IsBrightNeutral); };
    int base = MaxOverFrames(e, lines);
    struct
    {
        const char *key;
        int added; // bright pixels the overlay adds at least
    } cases[] = {{"w", 400}, {"n", 100}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.key);
        e.Key(c.key);
        int on = 0;
        EXPECT_TRUE(WaitFor([&] { return (on = lines(e.GrabView())) > base + c.added; }, 15000))
            << "base " << base << " last " << on;
        e.Key(c.key);
        int off = 0;
        EXPECT_TRUE(WaitFor([&] { return (off = lines(e.GrabView())) < base + c.added / 3; }, 15000))
            << "base " << base << " last " << off;
    }
}

// Plain Q does nothing; shift+Q ends the program with status 0.
TEST_F(SampleEditor, ShiftQEndsWithStatusZero)
{
    e.Key("q");
    ASSERT_TRUE(e.WaitFrames()) << "answered";
    ASSERT_TRUE(e.Running());
    e.Key("shift+q");
    int st = e.WaitExit(15000);
    ASSERT_NE(st, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(st)) << "status " << st;
    EXPECT_EQ(WEXITSTATUS(st), 0);
}

// The layer-mode panel: button 1 reads "No blend func" in layer mode and "---" (like button
// 3) in global mode; M switches, and the radio buttons follow.
TEST_F(SampleEditor, MSwitchesThePanelMode)
{
    // The dark (text and mark) pixels of an area: the widgets' faces shade slightly by place.
    auto ink = [](const Shot &s, int x0, int y0, int x1, int y1) {
        std::vector<bool> out;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                out.push_back(s.At(x, y)[0] + s.At(x, y)[1] + s.At(x, y)[2] < 300);
        return out;
    };
    auto button = [&](const Shot &s, int j) {
        return ink(s, kViewX + kViewW + 14, OpButtonY(j) - 12, kViewX + kViewW + 14 + 142, OpButtonY(j) + 12);
    };
    auto radio = [&](const Shot &s, int i) {
        return ink(s, kViewX + kViewW + 10, kViewY + 2 + 20 * i, kViewX + kViewW + 30, kViewY + 2 + 20 * i + 20);
    };
    Shot layer = e.GrabShell();
    // Layer mode labels buttons 0 to 9; 10 and 11 read "---".
    EXPECT_NE(button(layer, 1), button(layer, 3));
    EXPECT_NE(button(layer, 9), button(layer, 10));
    EXPECT_EQ(button(layer, 10), button(layer, 11));
    EXPECT_NE(radio(layer, 0), radio(layer, 1));
    e.Key("m");
    WaitFor([&] { return radio(e.GrabShell(), 0) == radio(layer, 1); }, 10000);
    Shot global = e.GrabShell();
    // Global mode labels buttons 0 to 7; 8 to 11 read "---".
    EXPECT_NE(button(global, 1), button(global, 3));
    EXPECT_NE(button(global, 7), button(global, 8));
    EXPECT_EQ(button(global, 8), button(global, 11));
    EXPECT_NE(button(global, 0), button(layer, 0));
    EXPECT_EQ(radio(global, 0), radio(layer, 1));
    EXPECT_EQ(radio(global, 1), radio(layer, 0));
}

// The load dialog remembers the chosen folder and file in the user's settings, written at once;
// the mod's lacquer.ini is left as it was, byte for byte.
TEST_F(SampleEditor, LoadDialogRemembersInTheUsersSettings)
{
    setenv("NO_AT_BRIDGE", "1", 1);
    const std::string modSettings = ReadFile(e.Path("lacquer.ini"));
    const std::string target = e.Path("models/edit.shd");
    // "*Load shader" sits under the view at its left.
    ASSERT_TRUE(e.Click(e.shell, kViewX - 2 + 65, kViewY + kViewH + 10 + 17));
    ASSERT_TRUE(e.ChooseInFileDialog("Load shader", target));
    ASSERT_TRUE(e.WaitFrames()) << "the load answered";
    ASSERT_TRUE(e.Running());
    e.Key("shift+q");
    int st = e.WaitExit(15000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    EXPECT_EQ(ReadFile(e.Path("lacquer.ini")), modSettings);
    std::string ini = ReadFile(e.UserSettingsPath());
    EXPECT_NE(ini.find("loadshd"), std::string::npos) << ini;
    EXPECT_NE(ini.find("dir=" + e.Path("models")), std::string::npos) << ini;
    EXPECT_NE(ini.find("file=edit.shd"), std::string::npos) << ini;
    // The loaded file is the most recent, then the model and the shader file of the start.
    EXPECT_NE(ini.find("file0=" + e.Path("models/edit.shd")), std::string::npos) << ini;
    EXPECT_NE(ini.find("file1=" + e.Path("models/car.kmf")), std::string::npos) << ini;
    EXPECT_NE(ini.find("file2=\n"), std::string::npos) << ini;
}

// Without a model there is no shader to edit: the operations open no chooser, paging and mode
// switches do nothing harmful, and the program still ends normally.
TEST(EditorSettings, OperationsWithoutAModelDoNothing)
{
    if (!HaveXdotool())
        GTEST_SKIP() << "xdotool missing";
    Editor e;
    ASSERT_NE(e.dpy, nullptr);
    // A mod whose settings name no model (a folder without them would open the sample).
    WriteFile(e.Path("lacquer.ini"), "prefs\n{\n}\n");
    ASSERT_TRUE(e.Start()) << e.Log();
    // Default layout: view (16, 32, 512, 512), operation buttons at x = 16 + 512 + 10.
    auto opY = [](int j) { return 32 + 77 + 43 * j + 17; };
    // Where a chooser at (25, 280) would cover the view.
    auto viewShows = [&] {
        Shot s = e.GrabShell();
        return s.Count(40, 350, 500, 470, IsBackground) > 460 * 120 * 8 / 10;
    };
    // Without a model the view shows no change of its own. M switches the panel mode, whose
    // radio marks swap: once they have swapped there and back, every input sent before was
    // answered (a chooser, had one opened, would have taken the keys).
    auto radios = [&] {
        Shot s = e.GrabShell();
        std::vector<bool> ink;
        for (int y = 32 + 2; y < 32 + 2 + 40; y++)
            for (int x = 16 + 512 + 10; x < 16 + 512 + 30; x++)
                ink.push_back(s.At(x, y)[0] + s.At(x, y)[1] + s.At(x, y)[2] < 300);
        return ink;
    };
    auto answered = [&] {
        const std::vector<bool> before = radios();
        e.Key("m");
        const bool swapped = WaitFor([&] { return radios() != before; }, 10000);
        e.Key("m");
        return swapped && WaitFor([&] { return radios() == before; }, 10000);
    };
    for (int j : {0, 1, 2})
    {
        SCOPED_TRACE(j);
        ASSERT_TRUE(e.Click(e.shell, 16 + 512 + 10 + 75, opY(j)));
        EXPECT_TRUE(answered());
        EXPECT_TRUE(viewShows());
    }
    e.Key("Next");
    e.Key("m");
    ASSERT_TRUE(e.Click(e.shell, 16 + 512 + 10 + 75, opY(0))); // "Culling"
    EXPECT_TRUE(answered());
    EXPECT_TRUE(viewShows());
    ASSERT_TRUE(e.Running());
    e.Key("shift+q");
    int st = e.WaitExit(15000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
}

// Motion blur asks for an accumulation buffer; frames keep reaching the screen either way.
class MotionBlurEditor : public SampleEditor
{
protected:
    void Prepare() override
    {
        std::string ini = ReadFile(e.Path("lacquer.ini"));
        size_t at = ini.find("motionblur=0");
        ASSERT_NE(at, std::string::npos);
        ini.replace(at, strlen("motionblur=0"), "motionblur=4");
        WriteFile(e.Path("lacquer.ini"), ini);
    }
};

TEST_F(MotionBlurEditor, FramesArePresented)
{
    EXPECT_TRUE(WaitFor([&] { return Coverage(e.GrabView(), 1) > 1500 && Coverage(e.GrabView(), 2) > 1500; }, 20000));
    // The model keeps turning: the picture changes between presented frames.
    Shot a = e.GrabView();
    bool changed = WaitFor(
        [&] {
            Shot b = e.GrabView();
            return b.rgb != a.rgb;
        },
        10000);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(e.Running());
}
