// What the user sees, pixel for pixel: the sample's main window with the model still (space,
// Home) in both panel modes (it starts in the layer mode), and every chooser the operation buttons open, compared with the
// reference pictures in tests/editor/screenshots/. The frame-rate line is masked. A picture that
// differs is written beside the test (screenshot_<name>.png) to be looked at; with
// LACQUER_WRITE_SCREENSHOTS=1 the test writes the references instead.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <png.h>

#include <cstdlib>

using namespace editor_test;

namespace {

const std::string kReferences = LACQUER_SOURCE_DIR "/tests/editor/screenshots/";

struct Rect
{
    int x, y, w, h;
};

// The frame-rate line of the statistics over the view, in root window pixels.
constexpr Rect kFrameRate = {kViewX + 18, kViewY + 39, 120, 20};

// A part of a picture; the part outside the picture is left out.
Shot Crop(const Shot &s, Rect r)
{
    Shot out;
    r.w = std::min(r.w, s.w - r.x);
    r.h = std::min(r.h, s.h - r.y);
    if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0)
        return out;
    out.w = r.w;
    out.h = r.h;
    out.rgb.resize((size_t)r.w * r.h * 3);
    for (int y = 0; y < r.h; y++)
        std::copy(s.At(r.x, r.y + y), s.At(r.x, r.y + y) + (size_t)r.w * 3, &out.rgb[(size_t)y * r.w * 3]);
    return out;
}

// Paints a rectangle of a picture black.
void Mask(Shot &s, const Rect &r)
{
    for (int y = std::max(0, r.y); y < std::min(s.h, r.y + r.h); y++)
        for (int x = std::max(0, r.x); x < std::min(s.w, r.x + r.w); x++)
            std::fill_n(&s.rgb[((size_t)y * s.w + x) * 3], 3, 0);
}

Shot ReadPng(const std::string &path)
{
    Shot s;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return s;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
    {
        png_image_free(&image);
        return s;
    }
    s.w = (int)image.width;
    s.h = (int)image.height;
    s.rgb.swap(rgb);
    return s;
}

bool WritePng(const std::string &path, const Shot &s)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = (png_uint_32)s.w;
    image.height = (png_uint_32)s.h;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, s.rgb.data(), 0, nullptr) != 0;
}

// Pixels that differ between two pictures of one size.
int Differences(const Shot &a, const Shot &b)
{
    int n = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        n += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
    return n;
}

bool Same(const Shot &a, const Shot &b)
{
    return a.w == b.w && a.h == b.h && a.rgb == b.rgb;
}

// A window not yet painted is one colour.
bool Painted(const Shot &s)
{
    for (size_t i = 3; i < s.rgb.size(); i++)
        if (s.rgb[i] != s.rgb[i % 3])
            return true;
    return false;
}

// Windows of the program may go between a query and the next look at them.
class Screenshots : public SampleEditorTest
{
protected:
    void SetUp() override
    {
        SampleEditorTest::SetUp();
    }
    void TearDown() override
    {
        if (e.Running() && OpenDialog(e))
            e.Xdo("key Escape");
        SampleEditorTest::TearDown();
    }

    // The root window's part r, the frame rate masked, once it is painted and three grabs a
    // little apart agree (the loop paints all the time; a dialog of many widgets is drawn slowly
    // under load).
    Shot Steady(const Rect &r)
    {
        Shot now;
        int same = 0;
        WaitFor(
            [&] {
                Shot s = e.GrabShell();
                Mask(s, kFrameRate);
                Shot last = now;
                now = Crop(s, r);
                same = Painted(now) && Same(last, now) ? same + 1 : 0;
                return same >= 2;
            },
            20000);
        return now;
    }

    // Compares a picture with its reference, or writes the reference when asked to.
    void ExpectAsBefore(const std::string &name, const Shot &s)
    {
        ASSERT_GT(s.w, 0) << name << ": nothing grabbed";
        const std::string reference = kReferences + name + ".png";
        if (getenv("LACQUER_WRITE_SCREENSHOTS"))
        {
            EXPECT_TRUE(WritePng(reference, s)) << reference;
            return;
        }
        const Shot before = ReadPng(reference);
        ASSERT_GT(before.w, 0) << "no reference " << reference;
        const bool same = Same(before, s);
        EXPECT_TRUE(same) << name << ": " << s.w << " x " << s.h << " against " << before.w << " x " << before.h
                          << (before.w == s.w && before.h == s.h
                                  ? ", " + std::to_string(Differences(before, s)) + " pixels differ"
                                  : std::string())
                          << "; see screenshot_" << name << ".png";
        if (!same)
            WritePng("screenshot_" + name + ".png", s);
    }

    // Opens the chooser of operation button j, compares the dialog and closes it with Esc.
    void ExpectChooserAsBefore(const std::string &name, int j)
    {
        ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(j))) << name;
        ASSERT_TRUE(WaitFor([&] { return OpenDialog(e) != 0; }, 10000)) << name << " did not open";
        // The pointer leaves the button for a place no widget of the dialog or the panels has.
        e.Xdo("mousemove --window " + std::to_string(e.shell) + " 995 795");
        Rect d;
        ASSERT_TRUE(e.Geometry(OpenDialog(e), d.x, d.y, d.w, d.h));
        ExpectAsBefore(name, Steady(d));
        e.Xdo("key Escape");
        ASSERT_TRUE(WaitFor([&] { return OpenDialog(e) == 0; }, 10000)) << name << " did not close";
    }

    Shot SteadyWindow()
    {
        e.Xdo("mousemove --window " + std::to_string(e.shell) + " 995 795");
        int x, y, w, h;
        e.Geometry(e.shell, x, y, w, h);
        return Steady({0, 0, w, h});
    }
};

struct Chooser
{
    const char *name;
    int button;
};
const Chooser kLayerChoosers[] = {{"blend", 0},   {"texture_env", 2}, {"map", 3},           {"filtering", 4},
                                  {"depth", 5},   {"alpha_test", 6},  {"texgen", 7},        {"texture_scale", 8},
                                  {"material", 9}};
const Chooser kGlobalChoosers[] = {{"culling", 0}, {"fog", 1}, {"sky", 2}, {"shader", 3}};

} // namespace

TEST_F(Screenshots, MainWindowAndEveryChooserAsBefore)
{
    e.Key("space");
    e.Key("Home");
    ExpectAsBefore("main_layer", SteadyWindow());
    for (const Chooser &c : kLayerChoosers)
        ExpectChooserAsBefore(c.name, c.button);

    e.Key("m");
    ExpectAsBefore("main_global", SteadyWindow());
    for (const Chooser &c : kGlobalChoosers)
        ExpectChooserAsBefore(c.name, c.button);
    EXPECT_TRUE(e.Running());
}
