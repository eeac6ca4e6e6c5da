// Crash safety of the session: which steps start, extend and remove the journal of the document,
// that the journal at every point recovers exactly the session's shaders from the file on disk,
// that a recovery gives back the state and its undo steps and journals them again, and how the
// recovery finder judges damaged, foreign and unreadable journals.
#include "session_fixture.h"

#include "core/messages.h"
#include "core/recovery.h"
#include "core/session_journal.h"

#include "vireo/log.h"
#include "vireo/logtake.h"
#include "vireo/pathname.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>

namespace
{

namespace fs = std::filesystem;

// The same shaders: every field the file can say, the layers and their map words.
::testing::AssertionResult SameShaders(const ShaderDocument &want, const ShaderDocument &got)
{
    if (want.GetShaderCount() != got.GetShaderCount())
        return ::testing::AssertionFailure() << want.GetShaderCount() << " shaders, not " << got.GetShaderCount();
    for (int i = 0; i < want.GetShaderCount(); i++)
    {
        const DShaderState a = want.State(i), b = got.State(i);
        bool same = a.SameAs(b) && a.layerCount == b.layerCount;
        for (int l = 0; same && l < a.layerCount; l++)
            same = strcmp(a.map[l].GetText(), b.map[l].GetText()) == 0;
        if (!same)
            return ::testing::AssertionFailure() << "shader " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

class JournaledSession : public SessionTest
{
  protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        ASSERT_TRUE(testfs::MakeDir("config"));
        journal.SetClock([this] { return clock; });
        session.SetJournal(&journal);
    }

    FoundJournal Found(const std::string &file = PATH)
    {
        return FindJournal(journal.PathFor(file), QAbsolutePath(file.c_str()), testfs::ReadFile(file));
    }
    // The journal on disk applied to the file on disk, as the next start would: the session's
    // shaders exactly, as that many undoable steps.
    ::testing::AssertionResult RecoversTheSession()
    {
        const FoundJournal found = Found();
        if (found.state != FoundJournal::FOUND || !found.complete)
            return ::testing::AssertionFailure() << "no whole journal: " << found.problem;
        DShaderRender otherQueue;
        ShaderDocument fresh;
        std::string error, problems;
        if (!fresh.Load(PATH, &otherQueue, error))
            return ::testing::AssertionFailure() << error;
        const int applied = fresh.Recover(found.contents.steps, problems);
        if (applied != found.Steps() || !problems.empty())
            return ::testing::AssertionFailure() << applied << " of " << found.Steps() << " applied; " << problems;
        return SameShaders(session.Document(), fresh);
    }
    // An edit of the body's fog or of the tyre's texture scale.
    void ToggleFog()
    {
        ASSERT_TRUE(session.Select(Body(), 0));
        DShaderState after = Now(Body());
        after.flags ^= DSHADER_FOG;
        ASSERT_TRUE(session.Commit(after, "Fog"));
    }
    void ScaleTyre(float s)
    {
        ASSERT_TRUE(session.Select(Tyre(), 0));
        DShaderState after = Now(Tyre());
        after.layer[0].texScale[0] = s;
        ASSERT_TRUE(session.Commit(after, "Texture scale"));
    }

    int64_t clock = 1800000000;
    SessionJournal journal{"config"};
};

// Every step in turn: whether a journal is on disk, how many steps it holds, and that it
// recovers the session's shaders from the file as it is on disk then.
TEST_F(JournaledSession, StepsStartExtendAndRemoveTheJournal)
{
    struct Row
    {
        const char *step;
        std::function<void()> act;
        int steps;         // -1: no journal on disk
        int sinceLast = 0; // seconds since the journal's last step (0: this row made it)
    };
    const Row rows[] = {
        {"an edit starts it", [&] { ToggleFog(); }, 1},
        {"an edit of another shader", [&] { ScaleTyre(2.5f); }, 2},
        {"an undo that leaves a change", [&] { ASSERT_TRUE(session.Undo()); }, 3},
        {"an undo back to the file removes it", [&] { ASSERT_TRUE(session.Undo()); }, -1},
        {"a redo starts it again", [&] { ASSERT_TRUE(session.Redo()); }, 1},
        {"a save that fails keeps it",
         [&]
         {
             // The folder gone, a file in its place: nothing can be written there.
             fs::rename("models", "models.away");
             ASSERT_TRUE(testfs::WriteFile("models", ""));
             {
                 QLogHold quiet;
                 EXPECT_FALSE(session.Save());
             }
             fs::remove("models");
             fs::rename("models.away", "models");
         },
         1, 60},
        {"an edit after it", [&] { ScaleTyre(3.0f); }, 2},
        {"a save removes it", [&] { ASSERT_TRUE(session.Save()); }, -1},
        {"an edit after the save starts it on the saved text", [&] { ToggleFog(); }, 1},
        {"a reload of a file changed elsewhere takes the file's shaders: nothing left to keep",
         [&]
         {
             const std::string hood = "shader_hood\n{\n  layer0\n  {\n    map=$cubemap0\n  }\n}\n";
             ASSERT_TRUE(testfs::WriteFile(PATH, testfs::ReadFile(PATH) + hood));
             ASSERT_TRUE(session.Reload());
         },
         -1},
        {"undoing the reload starts it on the new text", [&] { ASSERT_TRUE(session.Undo()); }, 1},
        {"another file opened removes it",
         [&]
         {
             ASSERT_TRUE(
                 testfs::WriteFile("models/other.shd", "shader_hood\n{\n  layer0\n  {\n    map=$cubemap0\n  }\n}\n"));
             ASSERT_TRUE(session.Open("models/other.shd"));
         },
         -1},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.step);
        clock += 60;
        row.act();
        if (HasFatalFailure())
            return;
        const FoundJournal found = Found();
        EXPECT_EQ(found.state, row.steps < 0 ? FoundJournal::NONE : FoundJournal::FOUND) << found.problem;
        EXPECT_EQ(journal.IsWriting(), row.steps >= 0);
        if (row.steps < 0 || found.state != FoundJournal::FOUND)
            continue;
        EXPECT_EQ(found.Steps(), row.steps);
        EXPECT_EQ(found.lastTime, clock - row.sinceLast);
        EXPECT_FALSE(found.fileChanged) << "the journal begins on the file's text as it is now";
        EXPECT_TRUE(RecoversTheSession());
    }
    EXPECT_TRUE(fs::is_empty("config")) << Listing();
}

// A folder the journal cannot be written in is said once, whatever the number of edits, and
// editing goes on; once it can be written, the next step keeps every change made meanwhile.
TEST_F(JournaledSession, UnwritableJournalIsSaidOnceAndEditingGoesOn)
{
    fs::remove("config");
    ASSERT_TRUE(testfs::WriteFile("config", "a file where the folder should be"));
    int warnings = 0;
    {
        QLogHold hold;
        ToggleFog();
        ScaleTyre(2.0f);
        ScaleTyre(3.0f);
        QLogTakeProblems(hold,
                         [&](int, const char *text)
                         {
                             warnings++;
                             EXPECT_NE(strstr(text, "not kept safe from a crash"), nullptr) << text;
                         });
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(session.Document().GetUndoCount(), 3);
    EXPECT_FALSE(journal.IsWriting());

    fs::remove("config");
    ASSERT_TRUE(testfs::MakeDir("config"));
    ScaleTyre(4.0f);
    EXPECT_EQ(Found().Steps(), 1) << "a new journal with every shader changed";
    EXPECT_TRUE(RecoversTheSession());
}

// A shader the journal cannot write (a group name the shader writer cannot find again, which no
// save can write either) is left out with one warning; the other shaders stay safe.
TEST_F(JournaledSession, UnwritableShaderIsLeftOutAndTheOthersKept)
{
    ASSERT_TRUE(testfs::WriteFile(
        PATH, std::string("shader_a.b\n{\n  fog=1\n  layer0\n  {\n    map=$cubemap0\n  }\n}\n") + SESSION_SHADERS));
    ASSERT_TRUE(session.Open(PATH));
    DShader *dotted = session.Document().GetShader(0);
    int warnings = 0;
    {
        QLogHold hold;
        for (DShader *s : {dotted, Body(), dotted})
        {
            ASSERT_TRUE(session.Select(s, 0));
            DShaderState after = Now(s);
            after.flags ^= DSHADER_FOG;
            ASSERT_TRUE(session.Commit(after, "Fog"));
        }
        QLogTakeProblems(hold,
                         [&](int, const char *text)
                         {
                             warnings++;
                             EXPECT_NE(strstr(text, "Changes to shader_a.b are not kept safe"), nullptr) << text;
                         });
    }
    EXPECT_EQ(warnings, 1);
    const FoundJournal found = Found();
    ASSERT_EQ(found.Steps(), 1);
    ASSERT_EQ(found.contents.steps[0].shaders.size(), 1u);
    EXPECT_EQ(found.contents.steps[0].shaders[0].group, "shader_body");
}

// A crash (the session's journal left as it is), then a start on the same file: the changes
// come back as undoable steps, marked changed, journaled again so that a second crash loses
// nothing, and the journal goes once the recovered document is saved. The same with the file
// changed on disk since: the shaders are found by their groups in the new text.
TEST_F(JournaledSession, RecoveryGivesTheStateAndJournalsItAgain)
{
    for (bool changedOnDisk : {false, true})
    {
        SCOPED_TRACE(changedOnDisk ? "file changed on disk" : "file as it was");
        ASSERT_TRUE(testfs::WriteFile(PATH, SESSION_SHADERS));
        ASSERT_TRUE(session.Open(PATH));
        ToggleFog();
        ScaleTyre(2.0f);
        ScaleTyre(3.0f);
        ASSERT_TRUE(session.Undo());
        const int steps = Found().Steps();
        ASSERT_EQ(steps, 4);
        if (changedOnDisk)
        { // the groups in the other order
            const char *tyre = strstr(SESSION_SHADERS, "shader_tyre");
            ASSERT_TRUE(testfs::WriteFile(PATH, tyre + std::string(SESSION_SHADERS, tyre)));
        }

        DShaderRender otherQueue;
        EditSession next(&otherQueue);
        SessionJournal nextJournal("config");
        next.SetJournal(&nextJournal);
        ASSERT_TRUE(next.Open(PATH));
        const FoundJournal found = Found();
        ASSERT_EQ(found.state, FoundJournal::FOUND);
        EXPECT_EQ(found.fileChanged, changedOnDisk);
        nextJournal.ReplaceFound(found.path);
        std::string problems;
        EXPECT_EQ(next.Recover(found.contents.steps, problems), steps);
        EXPECT_EQ(problems, "");
        EXPECT_TRUE(next.Document().IsChanged());
        EXPECT_EQ(next.Document().GetUndoCount(), steps);
        EXPECT_EQ(otherQueue.FindShader("models/tyre")->layer[0].texScale[0], 2.0f);
        EXPECT_EQ(otherQueue.FindShader("models/body")->flags & DSHADER_FOG, 0u);

        // What is on disk now is the recovered session's, and recovers it again.
        const FoundJournal again = Found();
        EXPECT_EQ(again.Steps(), steps);
        EXPECT_FALSE(again.fileChanged);
        std::vector<std::string> journals;
        for (const auto &entry : fs::directory_iterator("config"))
            journals.push_back(entry.path().filename().string());
        EXPECT_EQ(journals, std::vector<std::string>{JournalFileName(QAbsolutePath(PATH))});

        ASSERT_TRUE(next.Save());
        EXPECT_EQ(Found().state, FoundJournal::NONE);
    }
}

// A journal found and neither recovered nor discarded (the question closed) is the user's: the
// first edit sets it aside under a new name with a warning instead of overwriting it. Discard at
// a normal exit removes only the session's own journal.
TEST_F(JournaledSession, UnansweredJournalIsSetAsideByTheFirstEdit)
{
    const std::string path = journal.PathFor(PATH);
    for (const char *aside : {".aside", ".aside2"})
    {
        SCOPED_TRACE(aside);
        ASSERT_TRUE(testfs::WriteFile(path, "left by another run"));
        ASSERT_TRUE(session.Open(PATH));
        std::string said;
        {
            QLogHold hold;
            ToggleFog();
            QLogTakeProblems(hold, [&](int, const char *text) { said += text; });
        }
        EXPECT_NE(said.find("kept as " + path + aside), std::string::npos) << said;
        EXPECT_EQ(testfs::ReadFile(path + aside), "left by another run");
        EXPECT_EQ(Found().Steps(), 1);
        journal.Discard();
        EXPECT_FALSE(fs::exists(path));
        EXPECT_TRUE(fs::exists(path + aside));
    }
}

// The finder on what a crash or a stranger may leave at a journal's place.
TEST_F(JournaledSession, FinderJudgesDamagedForeignAndUnreadableJournals)
{
    ToggleFog();
    clock += 90;
    ScaleTyre(2.0f);
    const std::string path = journal.PathFor(PATH), whole = testfs::ReadFile(path);
    const std::string text = testfs::ReadFile(PATH), absolute = QAbsolutePath(PATH);
    JournalHeader other;
    other.document = "/somewhere/else/edit.shd";
    const std::string headerOnly =
        whole.substr(0, JournalHeaderBytes(JournalHeader{absolute, JournalHash(text), clock}).size());
    struct Case
    {
        const char *name;
        std::string bytes, fileText; // what lies at the journal's place; the shader file's text now
        FoundJournal::State state;
        int steps;
        bool complete, fileChanged;
    };
    const Case cases[] = {
        {"whole", whole, text, FoundJournal::FOUND, 2, true, false},
        {"cut inside the second step", whole.substr(0, whole.size() - 5), text, FoundJournal::FOUND, 1, false, false},
        {"no step yet", headerOnly, text, FoundJournal::FOUND, 0, true, false},
        {"the file changed on disk since", whole, text + "\n", FoundJournal::FOUND, 2, true, true},
        {"a shader file", text, text, FoundJournal::UNUSABLE, 0, true, false},
        {"another file's journal", JournalHeaderBytes(other) + whole.substr(headerOnly.size()), text,
         FoundJournal::UNUSABLE, 0, true, false},
        {"empty", "", text, FoundJournal::UNUSABLE, 0, true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testfs::WriteFile(path, c.bytes));
        ASSERT_TRUE(testfs::WriteFile(PATH, c.fileText));
        const FoundJournal f = FindJournal(path, absolute, c.fileText);
        EXPECT_EQ(f.state, c.state);
        EXPECT_EQ(f.Steps(), c.steps);
        EXPECT_EQ(f.complete, c.complete);
        EXPECT_EQ(f.fileChanged, c.fileChanged);
        EXPECT_EQ(f.path, path);
        EXPECT_EQ(f.problem.empty(), c.state == FoundJournal::FOUND && c.complete) << f.problem;
        if (c.steps > 0)
        {
            EXPECT_EQ(f.lastTime, c.steps == 2 ? clock : clock - 90);
        }
        // The notes say what the user must know before answering.
        const std::vector<std::string> notes = RecoveryNotes(f);
        EXPECT_EQ(notes.size(), (c.fileChanged ? 1u : 0u) + (c.complete ? 0u : 1u));
    }

    fs::remove(path);
    EXPECT_EQ(FindJournal(path, absolute, text).state, FoundJournal::NONE);
    ASSERT_TRUE(testfs::MakeDir(path));
    const FoundJournal unreadable = FindJournal(path, absolute, text);
    EXPECT_EQ(unreadable.state, FoundJournal::UNUSABLE);
    EXPECT_NE(unreadable.problem.find("can't read"), std::string::npos) << unreadable.problem;
    std::string error;
    EXPECT_EQ(SetJournalAside(path, error), path + ".aside") << error;
    EXPECT_TRUE(fs::is_directory(path + ".aside"));
}

// The question names the count, the file and the last change's time in local time.
TEST(RecoveryQuestion, CountFileAndLocalTime)
{
    const char *oldTz = getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    FoundJournal f;
    f.contents.steps.resize(3);
    f.lastTime = 1797602580; // 2026-12-18 14:03 UTC
    EXPECT_EQ(RecoveryQuestion(f, "models/edit.shd"),
              "Recover 3 unsaved changes to models/edit.shd from 2026-12-18 14:03?");
    f.contents.steps.resize(1);
    EXPECT_EQ(RecoveryQuestion(f, "edit.shd"), "Recover 1 unsaved change to edit.shd from 2026-12-18 14:03?");
    f.complete = false;
    f.fileChanged = true;
    const std::vector<std::string> notes = RecoveryNotes(f);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].find("The file changed on disk since"), 0u) << notes[0];
    EXPECT_NE(notes[1].find("damaged after its first change;"), std::string::npos) << notes[1];
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(LocalTimeText(1797602580), "2026-12-18 15:03");
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
