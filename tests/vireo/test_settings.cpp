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
    EXPECT_EQ(warnings, "");
    ASSERT_NE(EditorSettings(), nullptr);
    EXPECT_STREQ(EditorSettingsFile(), "");
    EXPECT_FALSE(EditorModHasSettings());
    EXPECT_EQ(EditorModelSize(), 4.0f);
    ExpectRect(EditorRootRect(), 0, 0, 640, 480);
    ExpectRect(EditorViewRect(), 16, 32, 512, 512);
}

TEST_F(SettingsTest, ReadsTheModsFile)
{
    WriteFile("lacquer.ini", "resolution\n{\n  width=512+128\n  height=$200\n}\n"
                             "view\n{\n  width=\n  height=300\n}\nprefs\n{\n  size=2.5\n}\n");
    Load();
    EXPECT_STREQ(EditorSettingsFile(), "lacquer.ini");
    EXPECT_TRUE(EditorModHasSettings());
    EXPECT_EQ(EditorModelSize(), 2.5f);
    ExpectRect(EditorRootRect(), 0, 0, 640, 512);
    // An empty value is 0, not the default.
    ExpectRect(EditorViewRect(), 16, 32, 0, 300);
}

// The mod's file belongs to the mod (and its version control): changed keys are never written
// into it. The user's file is made with its folders, and written when changed.
TEST_F(SettingsTest, OnlyTheUsersFileIsWritten)
{
    const std::string mod = "prefs\n{\n  model=a.kmf\n}\n";
    WriteFile("lacquer.ini", mod);
    const std::string user = dir + "/config/lacquer/lacquer.ini";
    EditorLoadSettings("lacquer.ini", user);
    EXPECT_EQ(ReadFile(user), ""); // made at once: the file dialog saves into it
    EXPECT_TRUE(EditorSettings()->SetString("prefs.model", "b.kmf"));
    EXPECT_TRUE(EditorSettings()->SetString("qfiledlg.loadshd.dir", "/home/me/somewhere"));
    EXPECT_TRUE(EditorUserSettings()->SetString("window.width", "900"));
    EditorFreeSettings();
    EXPECT_EQ(EditorSettings(), nullptr);
    EXPECT_EQ(EditorUserSettings(), nullptr);
    EXPECT_EQ(ReadFile("lacquer.ini"), mod);
    EXPECT_EQ(ReadFile(user), "window\n{\n  width=900\n}\n");

    // Read back the next time.
    EditorLoadSettings("", user);
    EXPECT_EQ(EditorUserSettings()->GetInt("window.width"), 900);
    EXPECT_STREQ(EditorSettingsFile(), "");
}

} // namespace
