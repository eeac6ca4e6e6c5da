// The building blocks of reloading files changed on disk: the file watcher (real folders, the
// way editors save), held log messages, and the retry queue for files caught half-written.
#include "vireo/filewatch.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/retry.h"
#include "vireo/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Paths = std::vector<std::string>;

class FileWatcherTest : public TempDirTest
{
protected:
    // Polls until something is reported or half a second passed (events arrive asynchronously).
    Paths PollSoon(QFileWatcher &w)
    {
        for (int i = 0; i < 50; i++)
        {
            Paths p = w.Poll();
            if (!p.empty())
                return p;
            plat::SleepMs(10);
        }
        return {};
    }
};

TEST_F(FileWatcherTest, ReportsWatchedFilesHoweverTheyAreSaved)
{
    ASSERT_TRUE(testfs::MakeDir("maps"));
    WriteFile("maps/paint.tga", "old");
    WriteFile("maps/dirt.tga", "old");
    WriteFile("edit.shd", "old");
    QFileWatcher w;
    ASSERT_TRUE(w.IsAvailable());
    ASSERT_TRUE(w.Watch("maps/paint.tga"));
    ASSERT_TRUE(w.Watch((dir + "/edit.shd").c_str())); // another spelling of a path is fine
    ASSERT_TRUE(w.Watch("maps/new.tga"));              // need not exist yet
    EXPECT_EQ(w.Poll(), Paths());

    // Written in place.
    WriteFile("maps/paint.tga", "new");
    EXPECT_EQ(PollSoon(w), Paths({"maps/paint.tga"}));
    // Written to another name and renamed over it, as most editors save.
    WriteFile("edit.shd.tmp", "new");
    // (This rename replaces an existing file on every system; C's rename does not on Windows.)
    std::error_code ec;
    std::filesystem::rename("edit.shd.tmp", "edit.shd", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(PollSoon(w), Paths({dir + "/edit.shd"}));
    // Files beside the watched ones are not reported.
    WriteFile("maps/dirt.tga", "new");
    WriteFile("other.txt", "x");
    plat::SleepMs(50);
    EXPECT_EQ(w.Poll(), Paths());
    // Created, then removed.
    WriteFile("maps/new.tga", "x");
    EXPECT_EQ(PollSoon(w), Paths({"maps/new.tga"}));
    ASSERT_EQ(remove("maps/new.tga"), 0);
    EXPECT_EQ(PollSoon(w), Paths({"maps/new.tga"}));
    // Many writes between two polls give one report.
    for (int i = 0; i < 20; i++)
        WriteFile("maps/paint.tga", std::to_string(i));
    plat::SleepMs(50);
    EXPECT_EQ(w.Poll(), Paths({"maps/paint.tga"}));

    w.Unwatch("maps/paint.tga");
    WriteFile("maps/paint.tga", "again");
    plat::SleepMs(50);
    EXPECT_EQ(w.Poll(), Paths());
    EXPECT_FALSE(w.Watch("no/such/folder/x.tga"));
}

#ifdef _WIN32
// Windows names a file the same whatever its case, and reports it under the name it was created
// with: a file asked for in other letters is still the one reported.
TEST_F(FileWatcherTest, NamesDifferingInCaseAreOneFile)
{
    WriteFile("Paint.TGA", "old");
    QFileWatcher w;
    ASSERT_TRUE(w.Watch("paint.tga"));
    WriteFile("Paint.TGA", "new");
    EXPECT_EQ(PollSoon(w), Paths({"paint.tga"}));
    EXPECT_TRUE(w.IsWatched("PAINT.tga"));
}
#endif

// The platform's folder watch itself, as every backend must behave: paths are the folder as
// first given plus the name, sub-folders are not files, a folder given twice is one folder, and
// a watched folder that disappears leaves the others working.
class FolderWatchTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        watch = plat::OpenFolderWatch();
    }
    void TearDown() override
    {
        plat::CloseFolderWatch(watch);
        TempDirTest::TearDown();
    }
    // Everything reported within a quarter of a second, in order, repeats removed.
    Paths Collect()
    {
        Paths seen;
        for (int i = 0; i < 25; i++) {
            plat::PollFolderWatch(
                watch,
                [](const char *path, void *user) {
                    Paths *s = (Paths *)user;
                    if (std::find(s->begin(), s->end(), path) == s->end())
                        s->push_back(path);
                },
                &seen);
            plat::SleepMs(10);
        }
        return seen;
    }
    plat::FolderWatch *watch = nullptr;
};

TEST_F(FolderWatchTest, ReportsNamesInTheFoldersAsGiven)
{
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(testfs::MakeDir("a"));
    ASSERT_TRUE(testfs::MakeDir("b"));
    WriteFile("file.txt", "x");
    ASSERT_TRUE(plat::AddWatchedFolder(watch, "a"));
    ASSERT_TRUE(plat::AddWatchedFolder(watch, (dir + "/a/").c_str())); // the same folder again
    ASSERT_TRUE(plat::AddWatchedFolder(watch, "b"));
    EXPECT_FALSE(plat::AddWatchedFolder(watch, "missing"));
    EXPECT_FALSE(plat::AddWatchedFolder(watch, "file.txt"));
    EXPECT_FALSE(plat::AddWatchedFolder(watch, ""));
    EXPECT_EQ(Collect(), Paths());

    WriteFile("a/one.tga", "1");
    WriteFile("b/two.tga", "2");
    Paths seen = Collect();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, Paths({"a/one.tga", "b/two.tga"}));

    // A new sub-folder is no file of the folder; writes inside it are not watched.
    ASSERT_TRUE(testfs::MakeDir("a/sub"));
    WriteFile("a/sub/deep.tga", "x");
    EXPECT_EQ(Collect(), Paths());

    // Folder b goes away; a is still watched.
    std::error_code ec;
    std::filesystem::remove_all("b", ec);
    Collect();
    WriteFile("a/one.tga", "again");
    EXPECT_EQ(Collect(), Paths({"a/one.tga"}));
}

TEST(LogHold, KeepsMessagesUntilReleasedAndDropsTheRest)
{
    CaptureStderr();
    {
        QLogHold hold;
        QWarn("first %d", 1);
        QError("second");
        EXPECT_EQ(hold.GetCount(), 2);
        {
            QLogHold inner;
            QWarn("inner dropped");
        }
        {
            QLogHold inner;
            QWarn("inner kept");
            inner.Release(); // goes to the outer hold
        }
        EXPECT_EQ(hold.GetCount(), 3);
        hold.Release();
        EXPECT_EQ(hold.GetCount(), 0);
        QWarn("after release, still held");
    }
    {
        QLogHold dropped;
        QWarn("never shown");
    }
    QWarn("not held");
    std::string out = GetCapturedStderr();
    EXPECT_EQ(out, "** Warning: first 1\n** Error: second\n** Warning: inner kept\n** Warning: not held\n");
}

// A loader that fails until a given time, warning each time it fails.
struct FlakyLoader
{
    uint32_t goodFrom;
    uint32_t now = 0;
    std::vector<uint32_t> tries;
    bool operator()(const std::string &path)
    {
        tries.push_back(now);
        if (now < goodFrom)
        {
            QWarn("%s is broken", path.c_str());
            return false;
        }
        return true;
    }
};

TEST(RetryQueue, HalfWrittenFilesAreRetriedAndWarnOnlyAfterTheWindow)
{
    struct Case
    {
        const char *name;
        uint32_t goodFrom;    // when the file becomes readable
        int wantLoaded;       // files reported loaded over the run
        const char *wantWarn; // text expected on stderr ("" for none)
    };
    const Case cases[] = {
        {"good at once", 0, 1, ""},
        {"readable after 300 ms", 300, 1, ""},
        {"never readable", 100000, 0, "** Warning: a.tga is broken\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        QRetryQueue q(1000, 50);
        FlakyLoader load{c.goodFrom, 0, {}};
        q.Changed("a.tga", 0);
        int loaded = 0;
        CaptureStderr();
        for (uint32_t t = 0; t <= 2000; t += 10)
        {
            load.now = t;
            loaded += q.Run(t, std::ref(load));
        }
        EXPECT_EQ(GetCapturedStderr(), c.wantWarn);
        EXPECT_EQ(loaded, c.wantLoaded);
        EXPECT_FALSE(q.IsPending());
        // Tries every 50 ms, the last one at the window's end.
        EXPECT_LE(load.tries.back(), 1000u);
        for (size_t i = 1; i < load.tries.size(); i++)
            EXPECT_EQ(load.tries[i] - load.tries[i - 1], 50u);
    }
}

TEST(RetryQueue, ANewChangeRestartsTheWindow)
{
    QRetryQueue q(1000, 50);
    FlakyLoader load{1500, 0, {}};
    q.Changed("a.tga", 0);
    CaptureStderr();
    for (uint32_t t = 0; t <= 900; t += 50)
    {
        load.now = t;
        q.Run(t, std::ref(load));
    }
    q.Changed("a.tga", 900); // written again: another second from here
    int loaded = 0;
    for (uint32_t t = 900; t <= 2000; t += 50)
    {
        load.now = t;
        loaded += q.Run(t, std::ref(load));
    }
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(load.tries.back(), 1500u);

    // Several files are independent; the clock may wrap.
    QRetryQueue w(1000, 50);
    const uint32_t start = 0xFFFFFF00u;
    w.Changed("a", start);
    w.Changed("b", start);
    std::vector<std::string> seen;
    w.Run(start, [&](const std::string &p) {
        seen.push_back(p);
        return p == "a";
    });
    EXPECT_EQ(seen, std::vector<std::string>({"a", "b"}));
    EXPECT_TRUE(w.IsPending("b"));
    EXPECT_FALSE(w.IsPending("a"));
    EXPECT_EQ(w.Run(start + 60, [](const std::string &) { return true; }), 1);
    EXPECT_FALSE(w.IsPending());
}

} // namespace
