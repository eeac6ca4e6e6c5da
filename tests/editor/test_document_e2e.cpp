// The document end to end, on a scratch copy of the sample: a blend function chosen, saved and
// undone, the question on exit, a save that fails, and shader files loaded through the dialog.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace editor_test;

namespace {

class DocumentEditor : public SampleEditorTest
{
protected:
    void Prepare() override
    {
        original = Shd();
        ASSERT_FALSE(original.empty());
    }
    std::string Shd() { return ReadFile(e.Path("models/edit.shd")); }

    std::string original;
};

} // namespace

TEST_F(DocumentEditor, ChooseSaveUndoSaveAndQuit)
{
    // Blend function of the body's layer 0: source "Zero (0)", destination "One (1)", OK.
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
    ASSERT_TRUE(WaitDialog(e, true));
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 40, 280 + 80 + 8));
    ASSERT_TRUE(e.Click(e.shell, 25 + 240, 280 + 80 + 26)); // the destination list, right of the source list
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 50, 280 + 340 - 50 + 20));
    ASSERT_TRUE(WaitDialog(e, false));
    e.Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return Shd() != original; }, 10000)) << e.Log();
    std::string saved = Shd();
    // The new words inside layer 0, the rest untouched.
    size_t layer0 = saved.find("layer0"), layer1 = saved.find("layer1");
    size_t words = saved.find("blendfunc=zero one");
    EXPECT_TRUE(words != std::string::npos && layer0 < words && words < layer1) << saved;
    EXPECT_EQ(saved.size(), original.size() + std::string("    blendfunc=zero one\n").size());
    EXPECT_EQ(ReadFile(e.Path("models/edit.shd.bak")), original);

    // Undone and saved: the original bytes.
    e.Key("ctrl+z");
    e.Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return Shd() == original; }, 10000)) << Shd();

    // A change, then shift+Q: the question; Esc keeps the program, D ends it with status 0 and
    // the file as last saved.
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1))); // "No blend func"
    e.Key("shift+q");
    ASSERT_TRUE(WaitDialog(e, true)) << "the question";
    e.Xdo("key Escape");
    ASSERT_TRUE(WaitDialog(e, false));
    ASSERT_TRUE(e.WaitFrames()) << "the program goes on";
    ASSERT_TRUE(e.Running()) << "Esc must keep the program running";
    e.Key("shift+q");
    ASSERT_TRUE(WaitDialog(e, true)) << "the question";
    e.Xdo("key d");
    int st = e.WaitExit(15000);
    ASSERT_NE(st, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    EXPECT_EQ(Shd(), original);
}

// Without changes shift+Q ends the program at once.
TEST_F(DocumentEditor, QuitWithoutChangesAsksNothing)
{
    e.Key("shift+q");
    int st = e.WaitExit(15000);
    ASSERT_NE(st, -1) << "still running";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

// A save that fails (the folder is gone; a file stands in its place, which stops root too)
// keeps the change and says so; once the folder is back the change saves.
TEST_F(DocumentEditor, FailedSaveKeepsTheChange)
{
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1))); // "No blend func"
    // The folder goes away under the program: no temporary file can be made there.
    ASSERT_EQ(system(("mv '" + e.Path("models") + "' '" + e.Path("models.away") + "' && touch '" +
                      e.Path("models") + "'")
                         .c_str()),
              0);
    e.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("Can't save models/edit.shd") != std::string::npos; }, 10000))
        << e.Log();
    // Saving under another name is offered; Escape declines.
    ASSERT_TRUE(WaitDialog(e, true));
    e.Key("Escape");
    ASSERT_TRUE(WaitDialog(e, false));
    ASSERT_EQ(system(("rm '" + e.Path("models") + "' && mv '" + e.Path("models.away") + "' '" + e.Path("models") + "'")
                         .c_str()),
              0);
    EXPECT_EQ(Shd(), original);
    // The change is still there: saving now works.
    e.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Shd() != original; }, 10000));
}

// ctrl+S on a file the user may not replace (its mode; the folder's) says so and keeps the
// change; once the file may be written again the change saves.
TEST_F(DocumentEditor, ReadOnlyFileIsRefused)
{
    ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1))); // "No blend func"
    const std::string file = e.Path("models/edit.shd"), folder = e.Path("models");
    struct
    {
        const std::string &target;
        const char *mode, *back;
    } cases[] = {{file, "444", "644"}, {folder, "555", "755"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(system(("chmod " + std::string(c.mode) + " '" + c.target + "'").c_str()), 0);
        const size_t before = e.Log().size();
        e.Key("ctrl+s");
        EXPECT_TRUE(WaitFor([&] { return e.Log().find("models/edit.shd is read-only", before) != std::string::npos; },
                            10000))
            << e.Log();
        EXPECT_EQ(e.Log().find("Saved models/edit.shd", before), std::string::npos) << e.Log();
        ASSERT_TRUE(WaitDialog(e, true)) << "Save as... offered";
        e.Key("Escape");
        ASSERT_TRUE(WaitDialog(e, false));
        ASSERT_EQ(system(("chmod " + std::string(c.back) + " '" + c.target + "'").c_str()), 0);
        EXPECT_EQ(Shd(), original);
    }
    e.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Shd() != original; }, 10000));
}

namespace {

// The sample at fixed angles, with a second shader file beside the first whose shader_body
// paints the body green.
class LoadShaderEditor : public DocumentEditor
{
protected:
    void Prepare() override
    {
        DocumentEditor::Prepare();
        e.args = {"--angles", "20,30,0"};
        ASSERT_TRUE(WriteFile(e.Path("models/green.tga"), SolidTGA(4, 4, 0, 255, 0)));
        ASSERT_TRUE(WriteFile(e.Path("models/other.shd"), "shader_body\n{\n\tlayer0\n\t{\n\t\tmap=green.tga\n\t}\n}\n"));
    }
    // "*Load shader" (under the view at its left), the path typed into the dialog.
    void Load(const std::string &path)
    {
        ASSERT_TRUE(e.Click(e.shell, kViewX - 2 + 65, kViewY + kViewH + 10 + 17));
        ASSERT_TRUE(e.ChooseInFileDialog("Load shader", path));
        // With fixed angles the frame-rate line is what changes from frame to frame.
        ASSERT_TRUE(e.WaitFrames()) << "the load answered";
        ASSERT_TRUE(e.Running()) << e.Log();
    }
};

} // namespace

// The dialog gives an absolute path; the file the editor started with, loaded by it, holds the
// same shaders: the view stays as it was, its "Shader passes" lines included. Another file of
// the same folder with a shader of the same name takes over the parts that shader drew.
TEST_F(LoadShaderEditor, StartFileByItsAbsolutePathChangesNothing)
{
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_TRUE(e.WaitFrames());
    const Shot before = e.GrabView();
    Load(e.Path("models/edit.shd"));
    EXPECT_EQ(ChangedPixels(before, e.GrabView()), 0) << e.Log();

    auto green = [](const unsigned char *p) { return p[1] > 100 && p[0] < 60 && p[2] < 60; };
    const int greenBefore = before.Count(0, 0, before.w, before.h, green);
    Load(e.Path("models/other.shd"));
    const Shot other = e.GrabView();
    EXPECT_GT(other.Count(0, 0, other.w, other.h, green), greenBefore + 1000) << e.Log();
}
