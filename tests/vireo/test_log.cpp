// Message channels and the log file: prefixes, line ends, levels, the session separator,
// bounded formatting, rotation and an unwritable log.
#include "vireo/log.h"

#include "tempdir.h"

#include <cctype>
#include <string>

namespace {

std::string Pid()
{
    return std::to_string(testfs::ProcessId());
}

// A text file as the program sees it: the log and the terminal are text, whose line ends are
// the system's own ("\r\n" on Windows), read back as "\n".
std::string ReadText(const char *path)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return "<missing>";
    std::string data = TempDirTest::ReadRest(f);
    fclose(f);
    return data;
}

// Lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

// A log line: the date as "%a %b %d %H:%M:%S", then the level, the source and the text.
bool IsLogLine(const std::string &line, const std::string &level, const std::string &source, const std::string &text)
{
    const char *shape = "Aaa Aaa 99 99:99:99 ";
    size_t n = strlen(shape);
    if (line.size() < n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = line[i];
        bool fits = shape[i] == 'A' ? isupper((unsigned char)c) : shape[i] == 'a' ? islower((unsigned char)c)
                    : shape[i] == '9'   ? isdigit((unsigned char)c)
                                        : c == shape[i];
        if (!fits)
            return false;
    }
    return line.substr(n) == "(" + level + ") : [" + source + "/" + Pid() + "] " + text;
}

class LogTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The run's separator line goes out with the first logged line; get it out of the way.
        QLog(LOG_NOTE | QLOG_NOECHO, "start\n");
        remove("QLOG.txt");
    }
    void TearDown() override
    {
        QLogSetAppName(nullptr);
        TempDirTest::TearDown();
    }
};

TEST(QLogLevels, HighestLevelWins)
{
    struct Case
    {
        int flags;
        const char *text;
    } cases[] = {
        {0, "?"},           {QLOG_NOECHO, "?"},       {LOG_ERR, "ERR"},  {LOG_WARN, "WARN"},
        {LOG_ERR | LOG_WARN, "WARN"}, {LOG_CRIT | LOG_ERR, "CRIT"}, {LOG_NOTE | LOG_CRIT, "NOTE"},
        {0x1F, "INFO"},     {LOG_INFO | QLOG_NOECHO, "INFO"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(QLogLevelText(c.flags), c.text) << c.flags;
}

TEST_F(LogTest, Channels)
{
    testing::internal::CaptureStderr();
    QWarn("no line end %d", 5);
    QError("with line end\n");
    QMessage("plain %s", "text");
    QDebug("debug");
    QWarn("%s", "50%d done");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "** Warning: no line end 5\n** Error: with line end\nplain textdebug** Warning: 50%d done\n");
    std::vector<std::string> lines = Lines(ReadText("QLOG.txt"));
    ASSERT_EQ(lines.size(), 3u) << ReadText("QLOG.txt");
    EXPECT_TRUE(IsLogLine(lines[0], "WARN", "noqapp", "no line end 5\n")) << lines[0];
    EXPECT_TRUE(IsLogLine(lines[1], "ERR ", "noqapp", "with line end\n")) << lines[1];
    // The text is logged verbatim, not used as a format again.
    EXPECT_TRUE(IsLogLine(lines[2], "WARN", "noqapp", "50%d done\n")) << lines[2];

    QLogSetAppName("modeler");
    testing::internal::CaptureStderr();
    QLog(LOG_INFO, "Pixfmt %d", 7);
    QLog(LOG_CRIT | QLOG_NOECHO, "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pixfmt 7\n");
    lines = Lines(ReadText("QLOG.txt"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(IsLogLine(lines[3], "INFO", "modeler", "Pixfmt 7\n")) << lines[3];
    EXPECT_TRUE(IsLogLine(lines[4], "CRIT", "modeler", "quiet\n")) << lines[4];
}

// With file output off, messages still reach the terminal but no log file is made; turned on
// again, the file gets the next ones.
TEST_F(LogTest, FileOutputOff)
{
    QLogSetFileOutput(false);
    testing::internal::CaptureStderr();
    QWarn("only on the terminal");
    QLog(LOG_CRIT, "nor this");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "** Warning: only on the terminal\nnor this\n");
    EXPECT_EQ(ReadText("QLOG.txt"), "<missing>");
    QLogSetFileOutput(true);
    testing::internal::CaptureStderr();
    QWarn("logged");
    testing::internal::GetCapturedStderr();
    std::vector<std::string> lines = Lines(ReadText("QLOG.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsLogLine(lines[0], "WARN", "noqapp", "logged\n")) << lines[0];
}

// Messages longer than the buffer are cut, never written past it, and still end their line.
TEST_F(LogTest, LongMessagesAreCut)
{
    std::string huge(30000, 'n');
    testing::internal::CaptureStderr();
    QWarn("%s", huge.c_str());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_LE(err.size(), (size_t)QLOG_MAX_MESSAGE);
    EXPECT_GT(err.size(), 10000u);
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(err.compare(0, 12, "** Warning: "), 0);

    testing::internal::CaptureStderr();
    QMessage("%s", huge.c_str());
    QDebug("%s%s", huge.c_str(), huge.c_str());
    QLog(LOG_NOTE, "%s", huge.c_str());
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.size(), 3u * (QLOG_MAX_MESSAGE - 1));
    std::vector<std::string> lines = Lines(ReadText("QLOG.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].back(), '\n');
}

TEST_F(LogTest, Rotation)
{
    // Exactly 1 MiB is still written to.
    WriteFile("QLOG.txt", std::string(QLOG_MAX_FILE_SIZE, 'a'));
    testing::internal::CaptureStderr();
    QWarn("kept");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile("QLOG_OLD.txt"), "<missing>");

    // Above it, the file moves to QLOG_OLD.txt, replacing the older one, and the line that
    // found it too large starts a new file.
    const std::string full(QLOG_MAX_FILE_SIZE + 1, 'b');
    WriteFile("QLOG.txt", full);
    WriteFile("QLOG_OLD.txt", "older");
    testing::internal::CaptureStderr();
    QWarn("rotated");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile("QLOG_OLD.txt"), full);
    std::vector<std::string> lines = Lines(ReadText("QLOG.txt"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsLogLine(lines[0], "WARN", "noqapp", "rotated\n")) << lines[0];
}

TEST_F(LogTest, UnwritableLog)
{
    ASSERT_TRUE(testfs::MakeDir("QLOG.txt"));
    testing::internal::CaptureStderr();
    QError("lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "** Error: lost\n** [noqapp/" + Pid() + "] Can't open log file (QLOG)\n");
}

// The first logged line of a run is preceded by the separator, echoed exactly when the line is.
// Each case runs in a fresh process, where the separator is still pending.
void FirstLineOfRun(bool echo)
{
    std::string tmp = testfs::MakeTempDir("lacquer_log_");
    if (tmp.empty() || !testfs::ChangeDir(tmp))
        _exit(10);
    int saved = testfs::RedirectStderr("stderr.txt");
    if (echo)
        QLog(LOG_INFO, "hello");
    else
        QWarn("first");
    testfs::RestoreStderr(saved);
    std::string err = ReadText("stderr.txt");
    std::vector<std::string> lines = Lines(ReadText("QLOG.txt"));
    std::string wantErr = echo ? "--- session separator ---\nhello\n" : "** Warning: first\n";
    bool ok = err == wantErr && lines.size() == 2 &&
              IsLogLine(lines[0], "NOTE", "noqapp", "--- session separator ---\n") &&
              IsLogLine(lines[1], echo ? "INFO" : "WARN", "noqapp", echo ? "hello\n" : "first\n");
    if (!ok)
        fprintf(stderr, "stderr was [%s], log was [%s]\n", err.c_str(), ReadText("QLOG.txt").c_str());
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(tmp).parent_path(), ec);
    std::filesystem::remove_all(tmp, ec);
    _exit(ok ? 0 : 1);
}

TEST(QLogSeparator, FirstLineOfRun)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FirstLineOfRun(false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(FirstLineOfRun(true), testing::ExitedWithCode(0), "");
}

} // namespace
