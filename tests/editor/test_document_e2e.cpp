// The document end to end, on a scratch copy of the sample: a blend function chosen, saved and
// undone, the question on exit, and a save that fails.
#include <gtest/gtest.h>

#include "editor_driver.h"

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
    SleepMs(1000);
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 40, 280 + 80 + 8));
    ASSERT_TRUE(e.Click(e.shell, 25 + 240, 280 + 80 + 26)); // the destination list, right of the source list
    ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 50, 280 + 340 - 50 + 20));
    SleepMs(500);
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
    SleepMs(1000);
    e.Xdo("key Escape");
    SleepMs(1500);
    ASSERT_TRUE(e.Running()) << "Esc must keep the program running";
    e.Key("shift+q");
    SleepMs(1000);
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
    SleepMs(1500);
    EXPECT_NE(e.Log().find("Can't save models/edit.shd"), std::string::npos) << e.Log();
    ASSERT_EQ(system(("rm '" + e.Path("models") + "' && mv '" + e.Path("models.away") + "' '" + e.Path("models") + "'")
                         .c_str()),
              0);
    EXPECT_EQ(Shd(), original);
    // The change is still there: saving now works.
    e.Key("ctrl+s");
    EXPECT_TRUE(WaitFor([&] { return Shd() != original; }, 10000));
}
