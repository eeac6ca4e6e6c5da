// Message channels and the log file. Errors and warnings go to the standard error stream and
// are appended to "QLOG.txt"; plain and debug messages go only to the standard error stream.
#ifndef VIREO_LOG_H
#define VIREO_LOG_H

#include <cstdarg>

enum
{
    LOG_ERR = 0x01,
    LOG_WARN = 0x02,
    LOG_CRIT = 0x04,
    LOG_NOTE = 0x08,
    LOG_INFO = 0x10,
    QLOG_NOECHO = 0x80,
};

// A formatted message, channel prefix included, is cut to this many bytes.
const int QLOG_MAX_MESSAGE = 10240;
// A log file above this size is rotated to "QLOG_OLD.txt" before the next line.
const long QLOG_MAX_FILE_SIZE = 1048576;

#if defined(__GNUC__)
#define QLOG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define QLOG_PRINTF(f, a)
#endif

void QMessage(const char *fmt, ...) QLOG_PRINTF(1, 2);
void QError(const char *fmt, ...) QLOG_PRINTF(1, 2);
void QWarn(const char *fmt, ...) QLOG_PRINTF(1, 2);
void QDebug(const char *fmt, ...) QLOG_PRINTF(1, 2);
void QLog(int flags, const char *fmt, ...) QLOG_PRINTF(2, 3);

// The source name of log lines: the application object's name while one exists (it sets and
// clears it), otherwise "noqapp".
void QLogSetAppName(const char *name);
// Whether errors and warnings are also appended to the log file (on by default). Fuzz targets
// and command-line modes turn it off: they report on the terminal and leave no file behind.
void QLogSetFileOutput(bool on);
// Whether messages are echoed to the standard error stream (on by default). A command-line mode
// that reports the messages itself, through a listener, turns it off.
void QLogSetTerminalOutput(bool on);
// A function told of every error and warning (level LOG_ERR or LOG_WARN, the text without its
// prefix), e.g. to show the last one on screen; none by default.
typedef void (*QLogListener)(int level, const char *text);
void QLogSetListener(QLogListener listener);
// Keeps the errors, warnings and debug messages issued while it lives instead of showing them,
// so that a load tried again shortly (a file caught half-written) shows only the messages of the
// try that counts, and a second reading whose messages were given already stays silent.
// Release() shows the kept messages in order; destruction drops what was not released.
// Holds nest: the innermost one keeps the messages, and releasing it hands them outwards.
class QLogHold
{
public:
    QLogHold();
    ~QLogHold();
    void Release();
    // Messages kept so far.
    int GetCount() const;

private:
    QLogHold(const QLogHold &) = delete;
    QLogHold &operator=(const QLogHold &) = delete;
    friend struct QLogHoldAccess;
    struct Kept;
    Kept *kept;
    QLogHold *outer;
};

// The level text of a flag word: the highest level bit wins, "?" without one.
const char *QLogLevelText(int flags);

#endif
