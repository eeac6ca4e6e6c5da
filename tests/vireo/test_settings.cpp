// The editor's settings start-up: which file is read and the window rectangles derived from it.
#include "core/settings.h"

#include "vireo/info.h"

#include "tempdir.h"

namespace {

class SettingsTest : public TempDirTest
{
protected:
    void TearDown() override
    {
        EditorFreeSettings();
        TempDirTest::TearDown();
    }
    void Load()
    {
        testing::internal::CaptureStderr();
        EditorLoadSettings();
        warnings = testing::internal::GetCapturedStderr();
    }
    static void ExpectRect(const QRect &r, int x, int y, int w, int h)
    {
        EXPECT_EQ(r.x, x);
        EXPECT_EQ(r.y, y);
        EXPECT_EQ(r.width, w);
        EXPECT_EQ(r.height, h);
    }
    std::string warnings;
};

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    Load();
    EXPECT_NE(warnings.find("QInfo: can't open 'HOME:bin/lacquer.ini'"), std::string::npos) << warnings;
    ASSERT_NE(EditorSettings(), nullptr);
    EXPECT_STREQ(EditorSettings()->GetFileName(), "HOME:bin/lacquer.ini");
    ExpectRect(EditorRootRect(), 0, 0, 640, 480);
    ExpectRect(EditorViewRect(), 16, 32, 512, 512);
}

TEST_F(SettingsTest, ReadsTheLocalFileFirst)
{
#ifndef _WIN32
    // A colon can't be part of a folder name on Windows, so the fallback can only be made here.
    ASSERT_TRUE(testfs::MakeDir("HOME:bin"));
    WriteFile("HOME:bin/lacquer.ini", "resolution\n{\n  width=100\n}\n");
    // The fallback name is opened as written, relative to the current directory.
    Load();
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(EditorRootRect().width, 100);
#endif

    WriteFile("lacquer.ini", "resolution\n{\n  width=512+128\n  height=$200\n}\n"
                             "view\n{\n  width=\n  height=300\n}\n");
    Load();
    EXPECT_STREQ(EditorSettings()->GetFileName(), "lacquer.ini");
    ExpectRect(EditorRootRect(), 0, 0, 640, 512);
    // An empty value is 0, not the default.
    ExpectRect(EditorViewRect(), 16, 32, 0, 300);
}

TEST_F(SettingsTest, ChangedSettingsAreWrittenAtTheEnd)
{
    WriteFile("lacquer.ini", "prefs\n{\n  model=a.kmf\n}\n");
    Load();
    EXPECT_TRUE(EditorSettings()->SetString("prefs.model", "b.kmf"));
    EditorFreeSettings();
    EXPECT_EQ(EditorSettings(), nullptr);
    EXPECT_EQ(ReadFile("lacquer.ini"), "prefs\n{\n  model=b.kmf\n}\n");
}

} // namespace
