/*
 * Keeps the session's messages in a queue, oldest first, and turns them into text for the status
 * line and the list window. The headline and the counts scan that queue on every call, so the
 * level, times and seen flag stored by Add decide what they say. MarkSeen empties the unseen
 * summary, yet a message that is still recent can remain the headline.
 */
#include "messages.h"

#include <cstdio>
#include <ctime>

void MessageList::Add(MessageLevel level, const std::string &text, const std::string &file, int line, long long clockMs,
                      long long wallSecs)
{
    EditorMessage m;
    m.level = level;
    m.text = text.substr(0, text.find_first_of("\r\n"));
    m.file = file;
    m.line = line > 0 ? line : 0;
    // Only the newest entry is compared, so A, B, A stays three entries. A repeat becomes unseen
    // again, even after MarkSeen.
    if (!messages.empty()) {
        EditorMessage &last = messages.back();
        if (last.level == m.level && last.text == m.text && last.file == m.file && last.line == m.line) {
            last.clockMs = clockMs;
            last.wallSecs = wallSecs;
            last.seen = false;
            return;
        }
    }
    m.clockMs = clockMs;
    m.wallSecs = wallSecs;
    messages.push_back(m);
    while ((int)messages.size() > LIMIT)
        messages.pop_front();
}

const EditorMessage *MessageList::Headline(long long nowMs) const
{
    // A message exactly 5000 ms old is still recent. The returned pointer leads into the queue and
    // holds only until that message is dropped or the list cleared.
    const EditorMessage *recent = nullptr, *unseen = nullptr;
    for (const EditorMessage &m : messages) {
        if (nowMs - m.clockMs <= RECENT_MS && (!recent || m.level > recent->level))
            recent = &m;
        if (!m.seen && m.level >= MESSAGE_WARNING && (!unseen || m.level > unseen->level))
            unseen = &m;
    }
    return recent ? recent : unseen;
}

int MessageList::UnseenCount(MessageLevel level) const
{
    int n = 0;
    for (const EditorMessage &m : messages)
        n += !m.seen && m.level == level ? 1 : 0;
    return n;
}

static std::string Counted(int n, const char *word)
{
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string MessageList::UnseenSummary() const
{
    const int errors = UnseenCount(MESSAGE_ERROR), warnings = UnseenCount(MESSAGE_WARNING);
    std::string s;
    if (errors)
        s = Counted(errors, "error");
    if (warnings)
        s += (s.empty() ? "" : ", ") + Counted(warnings, "warning");
    return s.empty() ? s : s + ", L to list";
}

void MessageList::MarkSeen()
{
    for (EditorMessage &m : messages)
        m.seen = true;
}

std::string FormatMessageLine(const EditorMessage &m)
{
    static const char *const LEVELS[] = {"Note", "Warning", "Error"};
    return LocalTimeText(m.wallSecs, "%H:%M:%S") + "  " + LEVELS[m.level] + "  " + MessageWithPlace(m);
}

std::string LocalTimeText(int64_t seconds, const char *format)
{
    const std::time_t t = (std::time_t)seconds;
    std::tm local{};
#ifdef _WIN32
    const std::tm *p = std::localtime(&t);
    if (!p)
        return "?";
    local = *p;
#else
    if (!localtime_r(&t, &local))
        return "?";
#endif
    char text[64];
    // A result of 0 leaves the buffer's contents unspecified, for instance when the text does not
    // fit in 64 bytes.
    if (std::strftime(text, sizeof text, format, &local) == 0)
        return "?";
    return text;
}

std::string MessageWithPlace(const EditorMessage &m)
{
    if (m.file.empty() || m.text.compare(0, m.file.size(), m.file) == 0)
        return m.text;
    return m.file + (m.line > 0 ? ":" + std::to_string(m.line) : std::string()) + ": " + m.text;
}
