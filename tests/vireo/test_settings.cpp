// The editor's settings start-up: which file is read and the window rectangles derived from it.
#include "core/settings.h"

#include "vireo/file.h"
#include "vireo/info.h"

#include "tempdir.h"

namespace {

class SettingsTest : public TempDirTest
{
protected:
    void TearDown() override
    {
        settings.Free();
        TempDirTest::TearDown();
    }
    void Load()
    {
        testing::internal::CaptureStderr();
        settings.Load(QFileExists(SETTINGS_FILE) ? SETTINGS_FILE : "", EditorUserSettingsPath());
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
    EditorSettingsFiles settings;
};

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    Load();
    EXPECT_EQ(warnings, "");
    ASSERT_NE(settings.Mod(), nullptr);
    EXPECT_STREQ(settings.ModFile(), "");
    EXPECT_FALSE(settings.ModHasSettings());
    EXPECT_EQ(settings.ModelSize(), 4.0f);
    ExpectRect(settings.RootRect(), 0, 0, 640, 480);
    ExpectRect(settings.ViewRect(), 16, 32, 512, 512);
}

TEST_F(SettingsTest, ReadsTheModsFile)
{
    WriteFile("lacquer.ini", "resolution\n{\n  width=512+128\n  height=$200\n}\n"
                             "view\n{\n  width=\n  height=300\n}\nprefs\n{\n  size=2.5\n}\n");
    Load();
    EXPECT_STREQ(settings.ModFile(), "lacquer.ini");
    EXPECT_TRUE(settings.ModHasSettings());
    EXPECT_EQ(settings.ModelSize(), 2.5f);
    ExpectRect(settings.RootRect(), 0, 0, 640, 512);
    // An empty value is 0, not the default.
    ExpectRect(settings.ViewRect(), 16, 32, 0, 300);
}

// The mod's file belongs to the mod (and its version control): changed keys are never written
// into it. The user's file is made with its folders, and written when changed.
TEST_F(SettingsTest, OnlyTheUsersFileIsWritten)
{
    const std::string mod = "prefs\n{\n  model=a.kmf\n}\n";
    WriteFile("lacquer.ini", mod);
    const std::string user = dir + "/config/lacquer/lacquer.ini";
    settings.Load("lacquer.ini", user);
    EXPECT_EQ(ReadFile(user), ""); // made at once: the file dialog saves into it
    EXPECT_TRUE(settings.Mod()->SetString("prefs.model", "b.kmf"));
    EXPECT_TRUE(settings.Mod()->SetString("qfiledlg.loadshd.dir", "/home/me/somewhere"));
    EXPECT_TRUE(settings.User()->SetString("window.width", "900"));
    settings.Free();
    EXPECT_EQ(settings.Mod(), nullptr);
    EXPECT_EQ(settings.User(), nullptr);
    EXPECT_EQ(ReadFile("lacquer.ini"), mod);
    EXPECT_EQ(ReadFile(user), "window\n{\n  width=900\n}\n");

    // Read back the next time.
    settings.Load("", user);
    EXPECT_EQ(settings.User()->GetInt("window.width"), 900);
    EXPECT_STREQ(settings.ModFile(), "");
}

} // namespace
