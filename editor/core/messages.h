// The editor's messages: every error, warning and note of the session, the last 200 kept with
// their times and files, for the status line and the message list window. No window here: the
// status line and the list draw from it.
#ifndef LACQUER_MESSAGES_H
#define LACQUER_MESSAGES_H

#include <cstdint>
#include <deque>
#include <string>

// Severity, in the order the status line prefers them.
enum MessageLevel
{
    MESSAGE_NOTE = 0,    // something done ("Saved models/edit.shd"); shown for a few seconds
    MESSAGE_WARNING = 1, // something not done or done another way; stays until the list is seen
    MESSAGE_ERROR = 2,
};

struct EditorMessage
{
    MessageLevel level;
    std::string text;   // one line
    std::string file;   // the file it is about, or empty
    int line = 0;       // its line in that file, 0 when not known
    long long clockMs;  // when it came, on the caller's steady clock (for "recent")
    long long wallSecs; // when it came, in seconds of the calendar (for the list)
    bool seen = false;  // the list window was opened since it came
};

class MessageList
{
public:
    static constexpr int LIMIT = 200;      // older messages are dropped
    static constexpr int RECENT_MS = 5000; // how long a message counts as recent

    // Adds a message (the text cut at its first line end). The same message as the last one
    // again only renews its times, so a repeated notice does not fill the list.
    void Add(MessageLevel level, const std::string &text, const std::string &file, int line, long long clockMs,
             long long wallSecs);
    int GetCount() const { return (int)messages.size(); }
    // Oldest first.
    const EditorMessage &Get(int i) const { return messages[(size_t)i]; }

    // The message the status line shows at time nowMs: the most severe of the recent ones, else
    // the most severe warning or error not seen yet; of equal severity the earliest (a cause
    // comes before what follows from it). None when nothing is to be said.
    const EditorMessage *Headline(long long nowMs) const;
    // Warnings and errors not seen yet.
    int UnseenCount(MessageLevel level) const;
    // "3 warnings, L to list", "1 error, 2 warnings, L to list"; empty when nothing is unseen.
    std::string UnseenSummary() const;
    // The list window was opened: every message so far is seen.
    void MarkSeen();
    void Clear() { messages.clear(); }

private:
    std::deque<EditorMessage> messages;
};

// "models/edit.shd:7: text": the message with its file and line in front, unless the text
// begins with them already.
std::string MessageWithPlace(const EditorMessage &m);
// "12:03:04  Warning  models/edit.shd:7: text": one line of the list window.
std::string FormatMessageLine(const EditorMessage &m);
// A time in the user's local time, by strftime's format ("2026-12-18 14:03" by default); "?"
// when it cannot be said.
std::string LocalTimeText(int64_t secondsSince1970, const char *format = "%Y-%m-%d %H:%M");

#endif
