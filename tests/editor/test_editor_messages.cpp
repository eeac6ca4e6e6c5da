// The editor's messages end to end: a shader file the loader refuses leaves the editor usable
// (the cause on the status line, the model drawn with shaders made from its materials, a good
// file on disk restoring the document by live reload or ctrl+R), the message list opens with L,
// and F12 says where the screenshot went.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <string>

using namespace editor_test;

namespace {

const char kTitle[] = "Lacquer shader editor v2.0";

// The last line the program printed after a prefix ("Status: ", "Title: "), or "".
std::string LastSaid(Editor &e, const std::string &prefix)
{
    const std::string log = e.Log();
    size_t at = log.rfind("\n" + prefix);
    if (at == std::string::npos)
        return "";
    at += 1 + prefix.size();
    return log.substr(at, log.find('\n', at) - at);
}

bool IsPaintRed(const unsigned char *p) { return p[0] > p[1] + 60 && p[0] > p[2] + 40; }
// Pixels of the first layer thumbnail (the body's paint picture) the predicate accepts.
int InFirstThumbnail(const Shot &s, bool (*pred)(const unsigned char *))
{
    return s.Count(40, s.h - 170, 170, s.h - 40, pred);
}

// The sample with damaged bytes at its top: a stray "{" after junk opens a group that never
// closes, so every shader group of the file is read into it and the loader finds none.
class DamagedShaderFile : public SampleEditorTest
{
protected:
    void Prepare() override
    {
        good = ReadFile(e.Path("models/edit.shd"));
        ASSERT_FALSE(good.empty());
        WriteFile(e.Path("models/edit.shd"), std::string("\x8f\x03junk\n{\xff\xfe\n", 11) + good);
    }

    // The cause on the status line and the model still drawn in every column.
    void ExpectUsableWithTheCause()
    {
        EXPECT_TRUE(WaitFor(
            [&] {
                const std::string s = LastSaid(e, "Status: ");
                return s.find("Error: models/edit.shd:1: group") != std::string::npos &&
                       s.find("is not closed") != std::string::npos;
            },
            10000))
            << LastSaid(e, "Status: ") << "\n"
            << e.Log();
        const Shot s = e.GrabView();
        for (int k = 0; k < 3; k++)
            EXPECT_GT(Coverage(s, k), 2000) << "column " << k;
        EXPECT_EQ(LastSaid(e, "Title: "), "");
    }

    // The file's shaders are back: its name in the title, the body's paint picture in the first
    // thumbnail.
    void ExpectRestored()
    {
        EXPECT_TRUE(WaitFor([&] { return LastSaid(e, "Title: ") == std::string(kTitle) + " - models/edit.shd"; },
                            10000))
            << e.Log();
        const int all = 130 * 130;
        EXPECT_TRUE(WaitFor([&] { return InFirstThumbnail(e.GrabView(), IsPaintRed) > all / 2; }, 10000));
        const Shot s = e.GrabView();
        for (int k = 0; k < 3; k++)
            EXPECT_GT(Coverage(s, k), 2000) << "column " << k;
    }

    std::string good;
};

TEST_F(DamagedShaderFile, StaysUsableAndAGoodFileWrittenBackRestoresIt)
{
    ExpectUsableWithTheCause();
    if (getenv("LACQUER_SHOT"))
        system(("import -window root " + std::string(getenv("LACQUER_SHOT")) + "_damaged.png").c_str());
    ASSERT_TRUE(SaveRenamed(e.Path("models/edit.shd"), good));
    ExpectRestored();
}

TEST_F(DamagedShaderFile, CtrlRRestoresItOverEditsOfTheMaterialShaders)
{
    ExpectUsableWithTheCause();
    // An edit of the shader made from a material ("No blend func") holds reloads back.
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1)));
    ASSERT_TRUE(e.WaitFrames()) << "the edit is made before the file changes";
    ASSERT_TRUE(SaveRenamed(e.Path("models/edit.shd"), good));
    EXPECT_TRUE(WaitFor([&] { return LastSaid(e, "Status: ").find("changed on disk") != std::string::npos; }, 5000))
        << e.Log();
    EXPECT_EQ(LastSaid(e, "Title: ").find("models/edit.shd"), std::string::npos);
    e.Key("ctrl+r");
    ExpectRestored();
}

class SampleMessages : public SampleEditorTest
{
};

TEST_F(SampleMessages, F12SaysWhereTheScreenshotWentAndLOpensTheList)
{
    e.Key("F12");
    EXPECT_TRUE(WaitFor(
        [&] { return LastSaid(e, "Status: ").compare(0, 37, "Screenshot saved to sshot_lacquer.tga") == 0; }, 5000))
        << e.Log();

    // L opens the list in a window of its own inside the root window; Esc closes it.
    auto dialog = [&] {
        for (Window w : e.MappedChildren(e.shell))
            if (w != e.view)
                return w;
        return (Window)0;
    };
    e.Key("l");
    ASSERT_TRUE(WaitFor([&] { return dialog() != 0; }, 10000));
    // The list: mostly white lines, the screenshot's note among them in black (a software
    // rasteriser under load paints it slowly).
    int x, y, w, h;
    ASSERT_TRUE(e.Geometry(dialog(), x, y, w, h));
    EXPECT_TRUE(WaitFor(
        [&] {
            const Shot s = e.GrabShell();
            return s.Count(x + 20, y + 70, x + w - 40, y + h - 70, IsWhite) > (w - 60) * (h - 140) / 2 &&
                   s.Count(x + 20, y + 70, x + w - 40, y + h - 70, [](const unsigned char *p) { return p[0] < 40; }) >
                       100;
        },
        20000));
    if (getenv("LACQUER_SHOT"))
        system(("import -window root " + std::string(getenv("LACQUER_SHOT")) + "_list.png").c_str());
    e.Xdo("key Escape");
    EXPECT_TRUE(WaitFor([&] { return dialog() == 0; }, 10000));
    // The list's window is a window of its own: a software rasteriser is still named once.
    const std::string log = e.Log();
    size_t said = 0;
    for (size_t at = log.find("uses software rendering"); at != std::string::npos;
         at = log.find("uses software rendering", at + 1))
        said++;
    EXPECT_LE(said, 1u);

    // Layer up on the first layer and Layer down on the last say why nothing moved (global
    // operations 6 and 7; the sample's body has three layers).
    e.Key("m");
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(6)));
    EXPECT_TRUE(WaitFor([&] { return LastSaid(e, "Status: ").find("first layer already") != std::string::npos; },
                        5000))
        << LastSaid(e, "Status: ");
    e.Key("Next");
    e.Key("Next");
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(7)));
    EXPECT_TRUE(WaitFor(
        [&] { return LastSaid(e, "Status: ").find("Layer 3 is the last layer already") != std::string::npos; }, 5000))
        << LastSaid(e, "Status: ");
}

// Told to draw on a display when there is none, the picture modes name the variable that was
// not set and how they draw without one.
TEST(PictureWithoutDisplay, NamesTheDisplayVariable)
{
    Editor e;
    ASSERT_TRUE(e.CopySample());
    const std::string line = "cd '" + e.dir + "' && env -u DISPLAY LACQUER_PLATFORM=x11 '" + e.binary + "' --render out.png 2>err.txt";
    const int st = system(line.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st;
    const std::string err = ReadFile(e.Path("err.txt"));
    EXPECT_NE(err.find("DISPLAY is not set"), std::string::npos) << err;
    EXPECT_NE(err.find("drawn without one unless LACQUER_PLATFORM asks for x11"), std::string::npos) << err;
    EXPECT_NE(access(e.Path("out.png").c_str(), F_OK), 0);
}

} // namespace
