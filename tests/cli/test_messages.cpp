// The session's message list without a window: which message the status line shows, the count
// of unseen ones, and the limit of kept messages.
#include "core/messages.h"

#include <gtest/gtest.h>

namespace {

struct Given
{
    MessageLevel level;
    const char *text;
    long long atMs;
};

struct HeadlineCase
{
    const char *why;
    std::vector<Given> messages;
    long long nowMs;
    bool seen; // the list was opened after the messages came
    const char *shown; // null: nothing shown
    const char *summary;
};

TEST(MessageList, HeadlineIsTheMostSevereRecentElseTheFirstUnseenProblem)
{
    const HeadlineCase cases[] = {
        {"nothing said", {}, 0, false, nullptr, ""},
        {"a cause before what follows from it, both recent",
         {{MESSAGE_WARNING, "too wide", 0}, {MESSAGE_WARNING, "creating red stub image", 10}}, 100, false, "too wide",
         "2 warnings, L to list"},
        {"an error beats earlier and later warnings",
         {{MESSAGE_WARNING, "w1", 0}, {MESSAGE_ERROR, "line 3: broken", 5}, {MESSAGE_WARNING, "w2", 10}}, 100, false,
         "line 3: broken", "1 error, 2 warnings, L to list"},
        {"a recent note shows over an old unseen warning",
         {{MESSAGE_WARNING, "stub", 0}, {MESSAGE_NOTE, "Saved", 20000}}, 21000, false, "Saved", "1 warning, L to list"},
        {"an old note goes, the unseen warning stays",
         {{MESSAGE_WARNING, "stub", 0}, {MESSAGE_NOTE, "Saved", 20000}}, 30000, false, "stub", "1 warning, L to list"},
        {"a recent warning shows over a recent note",
         {{MESSAGE_NOTE, "Saved", 0}, {MESSAGE_WARNING, "stub", 10}}, 100, false, "stub", "1 warning, L to list"},
        {"seen problems stay only while recent",
         {{MESSAGE_ERROR, "broken", 0}}, 100, true, "broken", ""},
        {"seen and old: nothing", {{MESSAGE_ERROR, "broken", 0}}, 60000, true, nullptr, ""},
    };
    for (const HeadlineCase &c : cases) {
        SCOPED_TRACE(c.why);
        MessageList list;
        for (const Given &g : c.messages)
            list.Add(g.level, g.text, "", 0, g.atMs, 0);
        if (c.seen)
            list.MarkSeen();
        const EditorMessage *m = list.Headline(c.nowMs);
        EXPECT_EQ(m ? m->text : std::string("(none)"), c.shown ? c.shown : "(none)");
        EXPECT_EQ(list.UnseenSummary(), c.summary);
    }
}

TEST(MessageList, KeepsTheLastTwoHundredAndFoldsRepeats)
{
    MessageList list;
    for (int i = 0; i < 250; i++)
        list.Add(MESSAGE_WARNING, "message " + std::to_string(i) + "\nsecond line", "a.shd", i, i, 0);
    ASSERT_EQ(list.GetCount(), MessageList::LIMIT);
    EXPECT_EQ(list.Get(0).text, "message 50");
    EXPECT_EQ(list.Get(MessageList::LIMIT - 1).text, "message 249");
    EXPECT_EQ(list.UnseenSummary(), "200 warnings, L to list");

    // The same notice again renews the last entry (unseen again) instead of adding one.
    list.MarkSeen();
    list.Add(MESSAGE_WARNING, "message 249", "a.shd", 249, 9000, 0);
    EXPECT_EQ(list.GetCount(), MessageList::LIMIT);
    EXPECT_EQ(list.Get(MessageList::LIMIT - 1).clockMs, 9000);
    EXPECT_EQ(list.UnseenSummary(), "1 warning, L to list");
    // The same text about another line is another message.
    list.Add(MESSAGE_WARNING, "message 249", "a.shd", 7, 9001, 0);
    EXPECT_EQ(list.Get(MessageList::LIMIT - 1).line, 7);
}

TEST(MessageList, ListLineNamesTheFileAndLine)
{
    MessageList list;
    list.Add(MESSAGE_ERROR, "no shader group", "models/edit.shd", 7, 0, 0);
    list.Add(MESSAGE_NOTE, "Saved", "", 0, 0, 0);
    list.Add(MESSAGE_WARNING, "models/edit.shd:3: bad", "models/edit.shd", 3, 0, 0);
    const std::string a = FormatMessageLine(list.Get(0)), b = FormatMessageLine(list.Get(1));
    // After the time of day (HH:MM:SS).
    EXPECT_EQ(a.substr(8), "  Error  models/edit.shd:7: no shader group");
    EXPECT_EQ(b.substr(8), "  Note  Saved");
    // A text that names its place itself is not prefixed again.
    EXPECT_EQ(MessageWithPlace(list.Get(2)), "models/edit.shd:3: bad");
}

} // namespace
