// The file dialog's filter text and what it remembers, with a stand-in for the system dialog.
#include <gtest/gtest.h>

#include "vireo/filedlg.h"
#include "vireo/info.h"
#include "vireo/platform/platform.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/testfs.h"

namespace {

// Walks the text by its zero bytes: building a std::string from the C string at pos stops at the
// next zero, and pos then steps over the part and that zero. For "A\0*.a\0\0" pos goes 0, 2, 6,
// and the empty string found at 6 ends the loop.
std::vector<std::string> SplitFilter(const std::string &s)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < s.size()) {
        std::string part(s.c_str() + pos);
        if (part.empty())
            break; // the terminating empty string
        parts.push_back(part);
        pos += part.size() + 1;
    }
    return parts;
}

// Binary mode keeps line ends as they are on disk, so two results can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the stand-in dialog saw and what it answers.
struct FakeDialog
{
    bool answer = true;
    std::string chosen;
    std::string title, dir, file;
    bool save = false;
    std::vector<std::pair<std::string, std::string>> filters;
    int calls = 0;
} fake;

// Stands where the system dialog would be. The request is copied into the global fake, so tests
// can still check it after QFileDlg has returned and the descriptor is gone.
bool FakeProc(const plat::FileDialogDesc &d, char *path, size_t size)
{
    fake.calls++;
    fake.title = d.title;
    fake.dir = d.initialDir;
    fake.file = d.initialFile;
    fake.save = d.save;
    // One test may open the dialog several times; without this the filters of earlier calls would
    // pile up.
    fake.filters.clear();
    for (int i = 0; i < d.filterCount; i++)
        fake.filters.emplace_back(d.filters[i].description, d.filters[i].pattern);
    // A cancelled dialog leaves path alone, but the request has already been recorded above.
    if (!fake.answer)
        return false;
    // Cuts a choice longer than size - 1 characters and still ends it with a zero.
    snprintf(path, size, "%s", fake.chosen.c_str());
    return true;
}

// Gives each test its own settings file with a filled "load" section and routes QFileDlg to
// FakeProc. Tests set fake.chosen or fake.answer, call QFileDlg, then look at fake, the result
// buffer and the file.
class FileDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = testfs::MakeTempDir("lacquer_filedlg_");
        // A fatal failure here ends SetUp, and the test body is then not run.
        ASSERT_FALSE(tmp.empty());
        ini = tmp + "/lacquer.ini";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a QInfo opens it. Nested sections become dotted keys: dir is read as
        // "qfiledlg.load.dir".
        std::ofstream(ini) << "qfiledlg\n{\n  load\n  {\n    dir=/old/dir\n    file=old.kmf\n"
                              "    filter=*.kmf\n  }\n}\n";
        // fake is shared by all tests in this file, so answers and records of the previous one
        // must go.
        fake = FakeDialog();
        QFileDlgSetProc(FakeProc);
    }
    void TearDown() override
    {
        QFileDlgSetProc(nullptr);
        // With an error code remove_all reports failure instead of throwing, so a leftover
        // directory does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(tmp, ec);
    }
    std::string tmp, ini;
};

} // namespace

// Only a filter starting with "*." gets an entry of its own before the catch-all one; null, empty,
// "kmf" and "*kmf" give the catch-all alone.
TEST(FileDlgFilter, Texts)
{
    struct Case
    {
        const char *filter;
        std::vector<std::string> parts;
    } cases[] = {
        {"*.tga", {"TGA files (*.tga)", "*.tga", "All files (*.*)", "*.*"}},
        {"*.kmf", {"KMF files (*.kmf)", "*.kmf", "All files (*.*)", "*.*"}},
        // Exactly three characters are upper-cased: the letter, the blank and the 'f'.
        {"*.c", {"C Files (*.c)", "*.c", "All files (*.*)", "*.*"}},
        {"", {"All Files (*.*)", "*.*"}},
        {nullptr, {"All Files (*.*)", "*.*"}},
        {"kmf", {"All Files (*.*)", "*.*"}},
        {"*kmf", {"All Files (*.*)", "*.*"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter ? c.filter : "(null)");
        // The text holds zero bytes between its parts, so it has to travel as a std::string with
        // its length, not as a C string.
        std::string text = QFileDlgFilter(c.filter);
        // The list ends with an empty string: two zero bytes at the end.
        ASSERT_GE(text.size(), 2u);
        // The size check before this is fatal because size() - 2 would wrap round on a shorter
        // text.
        EXPECT_EQ(text[text.size() - 1], '\0');
        EXPECT_EQ(text[text.size() - 2], '\0');
        EXPECT_EQ(SplitFilter(text), c.parts);
    }
}

TEST_F(FileDlgTest, ChoiceIsRememberedAndSaved)
{
    fake.chosen = tmp + "/models/car.kmf";
    char result[1024];
    char cwdBefore[4096], cwdAfter[4096];
    ASSERT_TRUE(plat::GetCwd(cwdBefore, sizeof(cwdBefore)));
    {
        QInfo info(ini.c_str());
        ASSERT_TRUE(QFileDlg("Load shader...", &info, "load", result, sizeof(result)));
        EXPECT_STREQ(result, fake.chosen.c_str());
        EXPECT_FALSE(info.IsModified()) << "saved at once";
    }
    // The chosen file lies in another folder, yet the process's working directory must stay put,
    // or relative names used later would point elsewhere.
    ASSERT_TRUE(plat::GetCwd(cwdAfter, sizeof(cwdAfter)));
    EXPECT_STREQ(cwdBefore, cwdAfter);

    EXPECT_EQ(fake.title, "Load shader...");
    EXPECT_EQ(fake.dir, "/old/dir");
    EXPECT_EQ(fake.file, "old.kmf");
    ASSERT_EQ(fake.filters.size(), 2u);
    EXPECT_EQ(fake.filters[0].first, "KMF files (*.kmf)");
    EXPECT_EQ(fake.filters[0].second, "*.kmf");

    // A second QInfo reads the file afresh, which shows that the values reached the disk and not
    // just the first object.
    QInfo reread(ini.c_str());
    QString s;
    EXPECT_TRUE(reread.GetString("qfiledlg.load.dir", s));
    // The chosen path is split at its last separator: the folder goes to dir, "car.kmf" to file.
    EXPECT_STREQ(s.GetText(), (tmp + "/models").c_str());
    EXPECT_TRUE(reread.GetString("qfiledlg.load.file", s));
    EXPECT_STREQ(s.GetText(), "car.kmf");
    EXPECT_TRUE(reread.GetString("qfiledlg.load.filter", s));
    EXPECT_STREQ(s.GetText(), "*.kmf");

    // The next call starts where the last one ended.
    {
        QInfo info(ini.c_str());
        QFileDlg("again", &info, "load", result, sizeof(result));
    }
    EXPECT_EQ(fake.dir, tmp + "/models");
    EXPECT_EQ(fake.file, "car.kmf");
}

TEST_F(FileDlgTest, MissingKeysGiveEmptyStartAndPlainFilter)
{
    fake.chosen = "/x/y.shd";
    QInfo info(ini.c_str());
    char result[300];
    ASSERT_TRUE(QFileDlg("t", &info, "other", result, sizeof(result)));
    EXPECT_EQ(fake.dir, "");
    EXPECT_EQ(fake.file, "");
    ASSERT_EQ(fake.filters.size(), 1u);
    EXPECT_EQ(fake.filters[0].first, "All Files (*.*)");
    QString s;
    // The "other" section was not in the file; a successful choice creates its keys.
    EXPECT_TRUE(info.GetString("qfiledlg.other.dir", s));
    EXPECT_STREQ(s.GetText(), "/x");
}

TEST_F(FileDlgTest, CancelAndNoBufferStoreNothing)
{
    const std::string before = ReadAll(ini);
    char result[64] = "untouched";
    {
        QInfo info(ini.c_str());
        fake.answer = false;
        EXPECT_FALSE(QFileDlg("t", &info, "load", result, sizeof(result)));
        EXPECT_STREQ(result, "untouched");
        EXPECT_FALSE(info.IsModified());

        fake.answer = true;
        fake.chosen = "/a/b.kmf";
        // Without a result buffer the call still reports the choice, but remembers nothing.
        EXPECT_TRUE(QFileDlg("t", &info, "load", nullptr, 0));
        EXPECT_FALSE(info.IsModified());
    }
    // Compared after the QInfo is destroyed, so a write made on its way out would show too.
    EXPECT_EQ(ReadAll(ini), before);
}

TEST_F(FileDlgTest, CopyIsBoundedByTheCallersBuffer)
{
    fake.chosen = "/a/very/long/path/to/a/model.kmf";
    // Two char arrays have no padding between them, so a write one byte past buf lands in guard.
    struct
    {
        char buf[8];
        char guard[8];
    } out;
    memset(&out, 'G', sizeof(out));
    QInfo info(ini.c_str());
    EXPECT_TRUE(QFileDlg("t", &info, "load", out.buf, sizeof(out.buf)));
    // Seven characters and the closing zero fill the eight bytes.
    EXPECT_STREQ(out.buf, "/a/very");
    for (char g : out.guard)
        EXPECT_EQ(g, 'G');
}

TEST_F(FileDlgTest, ValuesTheReaderCannotReadBackAreNotStored)
{
    const std::string before = ReadAll(ini);
    // 301 characters with the slash, well past the 255 that the last part of this test shows to
    // read back whole.
    const std::string longDir = "/" + std::string(300, 'd');
    const char *chosen[] = {
        nullptr, // long directory, filled below
        "/tmp/odd\nname.kmf",
        "/tmp/odd\rname.kmf",
    };
    std::string longPath = longDir + "/m.kmf";
    chosen[0] = longPath.c_str();
    for (const char *c : chosen) {
        SCOPED_TRACE(c);
        fake.chosen = c;
        char result[1024];
        {
            QInfo info(ini.c_str());
            EXPECT_TRUE(QFileDlg("t", &info, "load", result, sizeof(result)));
            // The caller still gets the full path; only the remembering is skipped.
            EXPECT_STREQ(result, c);
            EXPECT_FALSE(info.IsModified());
        }
        EXPECT_EQ(ReadAll(ini), before);
    }
    // 255 characters still read back whole.
    const std::string dir255 = "/" + std::string(254, 'e');
    fake.chosen = dir255 + "/m.kmf";
    char result[1024];
    QInfo info(ini.c_str());
    EXPECT_TRUE(QFileDlg("t", &info, "load", result, sizeof(result)));
    QInfo reread(ini.c_str());
    QString s;
    reread.GetString("qfiledlg.load.dir", s);
    EXPECT_EQ(std::string(s.GetText()), dir255);
}

// With nothing remembered the dialog opens in the caller's start folder (made absolute); a
// remembered folder wins.
TEST_F(FileDlgTest, StartFolderOnlyWhenNothingIsRemembered)
{
    char cwd[4096];
    ASSERT_TRUE(plat::GetCwd(cwd, sizeof(cwd)));
    QFileDlgPlace place;
    place.startDir = "models";
    fake.chosen = "/x/y.shd";
    {
        QInfo info(ini.c_str());
        // The null buffer keeps this call from storing "/x", so the file stays as SetUp wrote it
        // for the next block.
        ASSERT_TRUE(QFileDlg("t", &info, "fresh", nullptr, 0, place));
    }
    EXPECT_EQ(fake.dir, std::string(cwd) + "/models");
    {
        QInfo info(ini.c_str());
        ASSERT_TRUE(QFileDlg("t", &info, "load", nullptr, 0, place));
    }
    EXPECT_EQ(fake.dir, "/old/dir");
}

// A caller's own filter list replaces the remembered filter's; a save dialog offers the suggested
// name (the remembered one without it) and remembers the chosen folder like an open dialog.
TEST_F(FileDlgTest, OwnFiltersAndSaveMode)
{
    const plat::FileFilter filters[] = {{"Models (*.kmf, *.obj)", "*.kmf;*.obj"}, {"All files", "*.*"}};
    QFileDlgPlace place;
    place.filters = filters;
    place.filterCount = 2;
    char result[1024];
    fake.chosen = "/new/dir/car.obj";
    {
        QInfo info(ini.c_str());
        ASSERT_TRUE(QFileDlg("t", &info, "load", result, sizeof(result), place));
    }
    EXPECT_FALSE(fake.save);
    // The request was recorded before the choice was stored, so this is still the name from SetUp.
    EXPECT_EQ(fake.file, "old.kmf");
    std::vector<std::pair<std::string, std::string>> want = {{"Models (*.kmf, *.obj)", "*.kmf;*.obj"},
                                                             {"All files", "*.*"}};
    EXPECT_EQ(fake.filters, want);

    place.save = true;
    // With no QInfo there is no remembered name to offer, and nothing is stored either.
    EXPECT_TRUE(QFileDlg("t", nullptr, "load", result, sizeof(result), place));
    EXPECT_TRUE(fake.save);
    EXPECT_EQ(fake.file, "");
    place.suggestedName = "car copy.shd";
    fake.chosen = "/new/dir/car copy.shd";
    {
        QInfo info(ini.c_str());
        ASSERT_TRUE(QFileDlg("t", &info, "load", result, sizeof(result), place));
    }
    // The suggestion wins over "car.obj", which the first call remembered; the folder below comes
    // from that same call.
    EXPECT_EQ(fake.file, "car copy.shd");
    EXPECT_EQ(fake.dir, "/new/dir");
}
