// Crash safety end to end, on a scratch copy of the sample at fixed angles, every start with the
// same user settings folder: edits made through the choosers, the program killed (SIGKILL, or
// SIGABRT as a failed check of the sanitizer build ends it), then started again: the question,
// Enter gives back the shaders as they were before the crash with the changed mark, D discards
// them, and after a normal end the next start asks nothing.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <filesystem>
#include <string>

using namespace editor_test;

namespace
{

class RecoverEditor : public SampleEditorTest
{
  protected:
    void Prepare() override
    {
        e.args = {"--angles", "20,30,0"};
        original = Shd();
        ASSERT_FALSE(original.empty());
    }
    std::string Shd() { return ReadFile(e.Path("models/edit.shd")); }
    bool Changed() { return Ends(e.Title(), " *"); }
    static bool Ends(const std::string &s, const std::string &end)
    {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    // The journals in the user's settings folder.
    int Journals()
    {
        int n = 0;
        std::error_code ec;
        for (const auto &f : std::filesystem::directory_iterator(e.dir + "/.config/lacquer", ec))
            n += f.path().filename().string().rfind("journal-", 0) == 0;
        return n;
    }
    // The blend function of the edited layer: source "Zero (0)", destination "One (1)", OK.
    void ChooseZeroOne()
    {
        ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(0)));
        ASSERT_TRUE(WaitDialog(e, true));
        ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 40, 280 + 80 + 8));
        ASSERT_TRUE(e.Click(e.shell, 25 + 240, 280 + 80 + 26));
        ASSERT_TRUE(e.Click(e.shell, 25 + 10 + 50, 280 + 340 - 50 + 20));
        ASSERT_TRUE(WaitDialog(e, false));
    }
    // "No blend func" on the edited layer, then waits for the changed mark.
    void NoBlendFunc()
    {
        ASSERT_TRUE(e.Click(e.shell, OpButtonX(), OpButtonY(1)));
        ASSERT_TRUE(WaitFor([&] { return Changed(); }, 10000)) << e.Title();
    }
    // Ends the program by a signal, as a crash would.
    void Crash(int signal)
    {
        ASSERT_TRUE(e.Running());
        kill(e.pid, signal);
        const int st = e.WaitExit(30000);
        ASSERT_TRUE(st != -1 && WIFSIGNALED(st) && WTERMSIG(st) == signal) << "status " << st;
    }
    // Starts again and waits for the question to be drawn: the dialog's grey, its title bar and
    // the dark letters of its text. Answers its window.
    Window StartToQuestion(const char *shot)
    {
        EXPECT_TRUE(e.StartWindows()) << e.Log();
        EXPECT_TRUE(WaitDialog(e, true, 30000)) << "no question at start\n" << e.Log();
        EXPECT_TRUE(WaitFor(
            [&]
            {
                const Shot s = e.Grab(OpenDialog(e));
                auto dark = [](const unsigned char *p) { return p[0] < 60 && p[1] < 60 && p[2] < 60; };
                auto grey = [](const unsigned char *p) { return p[0] > 150 && p[0] == p[1] && p[1] == p[2]; };
                return s.w > 0 && s.Count(0, 30, s.w, s.h, dark) > 200 && s.Count(0, 0, s.w, s.h, grey) > s.w * s.h / 2;
            },
            10000))
            << "the question is not drawn";
        if (getenv("LACQUER_SHOT"))
            system(("import -window root " + std::string(getenv("LACQUER_SHOT")) + "_" + shot + ".png").c_str());
        return OpenDialog(e);
    }
    // Answers the question with a key and waits for the first frames after it.
    void Answer(const char *key)
    {
        ASSERT_TRUE(e.Xdo(std::string("key ") + key));
        ASSERT_TRUE(WaitDialog(e, false));
        ASSERT_TRUE(e.WaitFrames()) << e.Log();
    }
    // The view with layer 0 edited, as every start shows it.
    Shot ViewAtLayer0()
    {
        e.Key("Page_Up");
        e.Key("Page_Up");
        EXPECT_TRUE(e.WaitFrames());
        return e.GrabView();
    }

    std::string original;
};

} // namespace

TEST_F(RecoverEditor, KilledTwiceRecoversThenDiscardsThenAsksNothing)
{
    ASSERT_TRUE(e.WaitFrames());
    const Shot untouched = e.GrabView();
    // Three edits of the body's layers.
    ChooseZeroOne();
    e.Key("Page_Down");
    NoBlendFunc();
    e.Key("Page_Down");
    ChooseZeroOne();
    const Shot edited = ViewAtLayer0();
    ASSERT_GT(ChangedPixels(untouched, edited), 1000) << "the edits show";
    EXPECT_EQ(Journals(), 1);
    Crash(SIGKILL);
    EXPECT_EQ(Shd(), original);

    // Enter recovers: the changed mark and the same picture.
    const Window question = StartToQuestion("recover");
    ASSERT_NE(question, 0u);
    Answer("Return");
    EXPECT_TRUE(Changed()) << e.Title();
    EXPECT_EQ(ChangedPixels(edited, e.GrabView()), 0);
    // One more edit and a second crash: the recovered changes and the new one come back.
    NoBlendFunc();
    ASSERT_TRUE(e.WaitFrames());
    const Shot more = e.GrabView();
    ASSERT_GT(ChangedPixels(edited, more), 1000);
    Crash(SIGKILL);
    StartToQuestion("recover_again");
    Answer("Return");
    EXPECT_EQ(ChangedPixels(more, e.GrabView()), 0);
    e.Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return Shd() != original && !Changed(); }, 10000)) << e.Title();
    const std::string saved = Shd();
    // Layer 2 keeps the chosen blend function; layers 0 and 1 have none.
    const size_t layer2 = saved.find("layer2");
    EXPECT_EQ(saved.find("blendfunc=zero one"), saved.find("blendfunc=zero one", layer2)) << saved;
    EXPECT_NE(saved.find("blendfunc=zero one", layer2), std::string::npos) << saved;
    EXPECT_EQ(Journals(), 0) << "a clean save removes the journal";
    const Shot savedView = e.GrabView();

    // D discards: the shaders as saved, no changed mark, no journal.
    ChooseZeroOne();
    ASSERT_TRUE(WaitFor([&] { return Changed(); }, 10000)) << e.Title();
    Crash(SIGKILL);
    StartToQuestion("discard");
    Answer("d");
    EXPECT_FALSE(Changed()) << e.Title();
    EXPECT_EQ(ChangedPixels(savedView, e.GrabView()), 0);
    EXPECT_EQ(Journals(), 0);

    // A normal end after an edit given up in the quit question removes the journal: the next
    // start asks nothing.
    ChooseZeroOne();
    ASSERT_TRUE(WaitFor([&] { return Changed(); }, 10000)) << e.Title();
    EXPECT_EQ(Journals(), 1);
    e.Key("shift+q");
    ASSERT_TRUE(WaitDialog(e, true)) << "the quit question";
    e.Xdo("key d");
    const int st = e.WaitExit(15000);
    EXPECT_TRUE(st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    EXPECT_EQ(Journals(), 0);
    ASSERT_TRUE(e.Start()) << e.Log();
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(OpenDialog(e), 0u) << "no question";
    EXPECT_EQ(Shd(), saved);
}

// An abort after an edit recovers the same way. A crash while the question is shown leaves the
// journal as it was; the file changed on disk since is said in the question (a taller dialog)
// and the change is applied to the file as it is now.
TEST_F(RecoverEditor, AbortRecoversAndTheFileChangedOnDiskIsSaid)
{
    ASSERT_TRUE(e.WaitFrames());
    ChooseZeroOne();
    ASSERT_TRUE(WaitFor([&] { return Changed(); }, 10000)) << e.Title();
    const Shot edited = ViewAtLayer0();
    Crash(SIGABRT);

    int x, y, w, plainH = 0, noteH = 0;
    ASSERT_TRUE(e.Geometry(StartToQuestion("abort"), x, y, w, plainH));
    Crash(SIGKILL);
    ASSERT_TRUE(WriteFile(e.Path("models/edit.shd"), original + "\n"));
    ASSERT_TRUE(e.Geometry(StartToQuestion("changed_on_disk"), x, y, w, noteH));
    EXPECT_GT(noteH, plainH) << "the note that the file changed on disk";
    Answer("Return");
    EXPECT_TRUE(Changed()) << e.Title();
    EXPECT_EQ(ChangedPixels(edited, e.GrabView()), 0);
    e.Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return Shd().find("blendfunc=zero one") != std::string::npos; }, 10000)) << Shd();
    EXPECT_EQ(Journals(), 0);
}
