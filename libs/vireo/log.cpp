/*
 * Turns printf-style calls into text and sends it to the terminal, the log file and one listener.
 * Errors and warnings go through Channel, which adds a prefix, and meet debug messages in
 * ShowChannel; there the innermost QLogHold keeps them, or they are shown at once. QMessage and
 * QLog skip the holds. Text meant for the file passes LogText, which puts the session separator
 * before the first message, and then WriteLine, which rotates an oversized file.
 */
#include "vireo/log.h"
#include "vireo/logtake.h"

#include "vireo/info.h"
#include "vireo/platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

// These are the channel bits passed as maskBit (2 for errors, 4 for warnings), not the LOG_ERR and
// LOG_WARN level values.
static const int LOG_MASK = 6; // errors and warnings are copied into the log file
static bool separatorPending = true;
static std::string appName;
static bool haveAppName = false;
static bool fileOutput = true;
static bool terminalOutput = true;

// A rotation that fails to make the file smaller is tried this often before the line is
// written to the oversized file anyway.
static const int MAX_ROTATIONS = 3;

void QLogSetFileOutput(bool on)
{
    fileOutput = on;
}

void QLogSetTerminalOutput(bool on)
{
    terminalOutput = on;
}

static void Echo(const char *text)
{
    if (terminalOutput)
        fputs(text, stderr);
}

void QLogSetAppName(const char *name)
{
    // The flag keeps an empty name apart from no name: only a null pointer brings back "noqapp".
    haveAppName = name != nullptr;
    appName = name ? name : "";
}

static const char *SourceName()
{
    return haveAppName ? appName.c_str() : "noqapp";
}

const char *QLogLevelText(int flags)
{
    // Tested from the highest bit down, so LOG_WARN | LOG_ERR gives "WARN"; QLOG_NOECHO is not a
    // level and has no effect here.
    if (flags & LOG_INFO)
        return "INFO";
    if (flags & LOG_NOTE)
        return "NOTE";
    if (flags & LOG_CRIT)
        return "CRIT";
    if (flags & LOG_WARN)
        return "WARN";
    if (flags & LOG_ERR)
        return "ERR";
    return "?";
}

// Formats into buf (QLOG_MAX_MESSAGE bytes) after the given prefix; too long a text is cut,
// keeping room for a final line end when addLineEnd is set.
static void Format(char *buf, const char *prefix, bool addLineEnd, const char *fmt, va_list ap)
{
    // With a line end wanted, room is 10239, so the text has at most 10238 bytes; the line end
    // then lands at index 10238 and the terminating zero at 10239.
    size_t room = QLOG_MAX_MESSAGE - (addLineEnd ? 1 : 0);
    size_t pre = strlen(prefix);
    memcpy(buf, prefix, pre);
    buf[pre] = 0;
    // A failed conversion leaves the buffer's contents unspecified: deliver the prefix alone.
    if (vsnprintf(buf + pre, room - pre, fmt, ap) < 0)
        buf[pre] = 0;
    size_t len = strlen(buf);
    if (addLineEnd && (len == 0 || buf[len - 1] != '\n')) {
        buf[len] = '\n';
        buf[len + 1] = 0;
    }
}

static void Rotate()
{
    std::string log = QTranslatePath("QLOG.txt");
    std::string old = QTranslatePath("QLOG_OLD.txt");
    // The old file goes first because rename does not replace an existing file on every system.
    // Should the rename fail, removing the log still empties it, at the price of its contents.
    remove(old.c_str());
    rename(log.c_str(), old.c_str());
    remove(log.c_str());
    if (FILE *f = fopen(log.c_str(), "ab"))
        fclose(f);
}

static void WriteLine(int flags, const char *text)
{
    const char *path = QTranslatePath("QLOG.txt");
    FILE *f = fopen(path, "a");
    // Reported straight to stderr, even with terminal output off: QError would lead back into this
    // function.
    if (!f) {
        fprintf(stderr, "** [%s/%d] Can't open log file (QLOG)\n", SourceName(), plat::ProcessId());
        return;
    }
    for (int attempt = 0;; attempt++) {
        // The position of a file opened for appending may start at 0, so it is moved to the end
        // before ftell reads the size. A file of exactly QLOG_MAX_FILE_SIZE bytes is still written
        // to.
        fseek(f, 0, SEEK_END);
        if (ftell(f) <= QLOG_MAX_FILE_SIZE || attempt >= MAX_ROTATIONS)
            break;
        // Closed before rotating, since some systems refuse to rename or remove an open file.
        fclose(f);
        Rotate();
        f = fopen(path, "a");
        if (!f) {
            fprintf(stderr, "** [%s/%d] Can't open log file (QLOG)\n", SourceName(), plat::ProcessId());
            return;
        }
    }
    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    char date[80];
    if (strftime(date, sizeof date, "%a %b %d %H:%M:%S", &tmv) == 0)
        date[0] = 0;
    fprintf(f, "%s (%-4s) : [%s/%d] %s", date, QLogLevelText(flags), SourceName(), plat::ProcessId(), text);
    fclose(f);
}

static void LogText(int flags, const char *text)
{
    if (separatorPending) {
        // Cleared before the nested call, which would otherwise recurse without end. The separator
        // takes over QLOG_NOECHO, so it is echoed only when the message itself is.
        separatorPending = false;
        LogText(LOG_NOTE | (flags & QLOG_NOECHO), "--- session separator ---\n");
    }
    if (!(flags & QLOG_NOECHO))
        Echo(text);
    if (fileOutput)
        WriteLine(flags, text);
}

void QLog(int flags, const char *fmt, ...)
{
    static char buf[QLOG_MAX_MESSAGE + 1];
    va_list ap;
    va_start(ap, fmt);
    Format(buf, "", false, fmt, ap);
    va_end(ap);
    size_t len = strlen(buf);
    // A text that fills the buffer (10239 bytes) gives up its last byte: len becomes 10238,
    // leaving room for the line end and the terminating zero.
    if (len > 0 && buf[len - 1] != '\n') {
        if (len >= QLOG_MAX_MESSAGE - 1)
            len = QLOG_MAX_MESSAGE - 2;
        buf[len] = '\n';
        buf[len + 1] = 0;
    }
    LogText(flags, buf);
}

void QMessage(const char *fmt, ...)
{
    static char buf[QLOG_MAX_MESSAGE + 1];
    va_list ap;
    va_start(ap, fmt);
    Format(buf, "", false, fmt, ap);
    va_end(ap);
    Echo(buf);
    // Bit 1 is not in LOG_MASK, so plain messages stay out of the file. The text was echoed just
    // above, hence QLOG_NOECHO.
    if (LOG_MASK & 1)
        LogText(LOG_INFO | QLOG_NOECHO, buf);
}

static QLogListener listener;

void QLogSetListener(QLogListener fn)
{
    listener = fn;
}

// The innermost hold keeping messages, if any.
static QLogHold *currentHold = nullptr;

struct QLogHold::Kept
{
    struct Message
    {
        // The text is stored with its prefix; this length lets a replay leave it out for the file
        // and the listener.
        size_t prefixLen;
        int maskBit, level;
        std::string text;
    };
    std::vector<Message> messages;
};

// Shows a formatted channel message (prefix included), or keeps it in the current hold.
static void ShowChannel(size_t prefixLen, int maskBit, int level, const char *text);

QLogHold::QLogHold() : kept(new Kept), outer(currentHold)
{
    currentHold = this;
}

QLogHold::~QLogHold()
{
    // Holds end in the reverse order of their start; one ended out of order is unlinked.
    for (QLogHold **h = &currentHold; *h; h = &(*h)->outer)
        if (*h == this) {
            *h = outer;
            break;
        }
    delete kept;
}

void QLogHold::Release()
{
    // While the innermost hold releases, currentHold points to the outer one, so ShowChannel hands
    // the messages outwards or, without an outer hold, shows them. Otherwise they would land in
    // this hold again.
    QLogHold *self = currentHold;
    if (self == this)
        currentHold = outer;
    std::vector<Kept::Message> messages;
    // Swapped out first, so the hold is empty during the replay and a second Release repeats
    // nothing.
    messages.swap(kept->messages);
    for (const Kept::Message &m : messages)
        ShowChannel(m.prefixLen, m.maskBit, m.level, m.text.c_str());
    if (self == this)
        currentHold = this;
}

int QLogHold::GetCount() const
{
    return (int)kept->messages.size();
}

// A friend of QLogHold, through which this file's free functions reach the private kept messages.
struct QLogHoldAccess
{
    static void Keep(QLogHold *h, size_t prefixLen, int maskBit, int level, const char *text)
    {
        h->kept->messages.push_back({prefixLen, maskBit, level, text});
    }
    static void TakeProblems(QLogHold &h, const std::function<void(int level, const char *text)> &fn)
    {
        std::vector<QLogHold::Kept::Message> problems, rest;
        for (QLogHold::Kept::Message &m : h.kept->messages)
            ((m.level & (LOG_ERR | LOG_WARN)) ? problems : rest).push_back(std::move(m));
        // The rest is put back before fn runs, so fn may log into this hold without disturbing the
        // loop; such messages are kept after the others.
        h.kept->messages.swap(rest);
        for (QLogHold::Kept::Message &m : problems) {
            // "** Error: bad\n" with a prefix length of 10 is passed on as "bad". The min keeps
            // substr from throwing if the length exceeds the text.
            std::string text = m.text.substr(std::min(m.prefixLen, m.text.size()));
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            fn(m.level, text.c_str());
        }
    }
};

void QLogTakeProblems(QLogHold &hold, const std::function<void(int level, const char *text)> &fn)
{
    QLogHoldAccess::TakeProblems(hold, fn);
}

static void ShowChannel(size_t prefixLen, int maskBit, int level, const char *text)
{
    if (currentHold) {
        QLogHoldAccess::Keep(currentHold, prefixLen, maskBit, level, text);
        return;
    }
    Echo(text);
    // The terminal got the full text; the file line names the level itself, so the prefix is
    // skipped. Debug messages have maskBit and level 0 and pass neither this test nor the
    // listener's.
    if (LOG_MASK & maskBit)
        LogText(level | QLOG_NOECHO, text + prefixLen);
    if (listener && (level & (LOG_ERR | LOG_WARN))) {
        // The listener may log in turn; it is not told of its own messages.
        QLogListener fn = listener;
        listener = nullptr;
        fn(level, text + prefixLen);
        listener = fn;
    }
}

static void Channel(const char *prefix, int maskBit, int level, const char *fmt, va_list ap)
{
    static char buf[QLOG_MAX_MESSAGE + 1];
    Format(buf, prefix, true, fmt, ap);
    ShowChannel(strlen(prefix), maskBit, level, buf);
}

void QError(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Channel("** Error: ", 2, LOG_ERR, fmt, ap);
    va_end(ap);
}

void QWarn(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    Channel("** Warning: ", 4, LOG_WARN, fmt, ap);
    va_end(ap);
}

void QDebug(const char *fmt, ...)
{
    static char buf[QLOG_MAX_MESSAGE + 1];
    va_list ap;
    va_start(ap, fmt);
    Format(buf, "", false, fmt, ap);
    va_end(ap);
    // Debug messages only reach the terminal (no log-file bit, no level), held like the others.
    ShowChannel(0, 0, 0, buf);
}
