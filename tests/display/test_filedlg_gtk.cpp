// One real run of the system file dialog under the X server, driven by xdotool: Return takes the
// preselected remembered file; Escape cancels. Checks what is stored and that the working
// directory and, on cancel, the settings file stay as they were.
#include <gtest/gtest.h>

#include "support/testfs.h"
#include "support/xdo_shell.h"
#include "vireo/filedlg.h"
#include "vireo/info.h"
#include "vireo/platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The X headers last: their macros clash with names in the class library.
#include "vireo/platform/x11/x11_internal.h"

namespace {


std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Starts a background helper that waits for the dialog, sends the key and, should the dialog
// still be open 10 seconds later, cancels it and after 5 more kills it so the test can never
// hang. The pauses before the key give the toolkit's dialog time to take input.
void DriveDialog(const std::string &kTitle, const char *key, const std::string &first = "")
{
    std::string cmd =
        std::string("( id=$(timeout 60 xdotool search --sync --onlyvisible --name '") + kTitle +
        "' | head -n 1); [ -n \"$id\" ] || exit 0; sleep 1; " + (first.empty() ? "" : first + "; ") +
        "xdotool mousemove --window $id 200 150; xdotool windowfocus $id 2>/dev/null; "
        "sleep 0.5; xdotool key " + key + "; " + xdoshell::UntilGone(kTitle, 10) +
        "if xdotool search --onlyvisible --name '" + kTitle + "' >/dev/null 2>&1; then "
        "xdotool key Escape; " + xdoshell::UntilGone(kTitle, 5) +
        "xdotool search --onlyvisible --name '" + kTitle + "' 2>/dev/null | "
        "while read w; do xdotool windowkill $w; done; fi ) >/dev/null 2>&1 &";
    ASSERT_EQ(system(cmd.c_str()), 0);
}

class GtkFileDlg : public ::testing::Test
{
protected:
    // Our own connection is open before the toolkit starts and stays open, as in the program.
    static void SetUpTestSuite() { ASSERT_TRUE(plat::OpenDisplay(nullptr)); }

    void SetUp() override
    {
        if (system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool missing";
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        unsetenv("GTK_USE_PORTAL");
        tmp = scratch.Path();
        ASSERT_FALSE(tmp.empty());
        ASSERT_EQ(mkdir((tmp + "/models").c_str(), 0755), 0);
        std::ofstream(tmp + "/models/car.kmf") << "KMF1";
        std::ofstream(tmp + "/models/other.kmf") << "KMF1";
        ini = tmp + "/lacquer.ini";
        std::ofstream(ini) << "qfiledlg\n{\n  e2e\n  {\n    dir=" << tmp
                           << "/models\n    file=car.kmf\n    filter=*.kmf\n  }\n}\n";
        char cwd[4096];
        ASSERT_TRUE(plat::GetCwd(cwd, sizeof(cwd)));
        oldCwd = cwd;
        ASSERT_EQ(chdir(tmp.c_str()), 0);
        QFileDlgSetProc(nullptr);
    }
    void TearDown() override
    {
        if (tmp.empty())
            return;
        (void)chdir(oldCwd.c_str());
    }
    testfs::TempDir scratch{"lacquer_gtkdlg_"};
    std::string tmp, ini, oldCwd;
};

} // namespace

TEST_F(GtkFileDlg, ReturnTakesTheRememberedFile)
{
    char result[1024] = "";
    // Each run has its own title (no regular-expression characters: xdotool matches with one),
    // so a helper never touches another run's dialog.
    const std::string kTitle = "Lacquer test open dialog return";
    DriveDialog(kTitle, "Return");
    bool chosen;
    {
        QInfo info(ini.c_str());
        chosen = QFileDlg(kTitle.c_str(), &info, "e2e", result, sizeof(result));
        EXPECT_FALSE(info.IsModified());
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(std::string(result), tmp + "/models/car.kmf");

    char cwd[4096];
    ASSERT_TRUE(plat::GetCwd(cwd, sizeof(cwd)));
    EXPECT_EQ(std::string(cwd), tmp);

    QInfo reread(ini.c_str());
    QString s;
    EXPECT_TRUE(reread.GetString("qfiledlg.e2e.dir", s));
    EXPECT_EQ(std::string(s.GetText()), tmp + "/models");
    EXPECT_TRUE(reread.GetString("qfiledlg.e2e.file", s));
    EXPECT_STREQ(s.GetText(), "car.kmf");
    EXPECT_TRUE(reread.GetString("qfiledlg.e2e.filter", s));
    EXPECT_STREQ(s.GetText(), "*.kmf");
}

TEST_F(GtkFileDlg, EscapeCancelsAndWritesNothing)
{
    const std::string before = ReadAll(ini);
    char result[1024] = "untouched";
    const std::string kTitle = "Lacquer test open dialog escape";
    DriveDialog(kTitle, "Escape");
    {
        QInfo info(ini.c_str());
        EXPECT_FALSE(QFileDlg(kTitle.c_str(), &info, "e2e", result, sizeof(result)));
    }
    EXPECT_STREQ(result, "untouched");
    EXPECT_EQ(ReadAll(ini), before);
    char cwd[4096];
    ASSERT_TRUE(plat::GetCwd(cwd, sizeof(cwd)));
    EXPECT_EQ(std::string(cwd), tmp);

    // The toolkit installed its own X error handler; errors on our connection are still ours.
    int errors = plat::x11::g.errorCount;
    XMapWindow(plat::x11::g.dpy, (::Window)0x7ffffff0);
    XSync(plat::x11::g.dpy, False);
    EXPECT_EQ(plat::x11::g.errorCount, errors + 1);
}

// The dialog belongs to its owner window: it is transient for it, opens in the folder it is
// given (the file typed into the location entry is looked up there) and hands the keyboard
// focus back to the owner when it closes.
TEST_F(GtkFileDlg, TransientForItsOwnerAndFocusGoesBack)
{
    plat::NativeWindowDesc nd;
    nd.width = 200;
    nd.height = 150;
    plat::NativeWindow *owner = plat::CreateNativeWindow(nd);
    ASSERT_NE(owner, nullptr);
    const uintptr_t handle = plat::NativeHandle(owner);

    const std::string kTitle = "Lacquer test open dialog owner";
    const std::string hint = tmp + "/transient.txt";
    DriveDialog(kTitle, "--delay 150 ctrl+l c a r period k m f Return",
                "xprop -id $id WM_TRANSIENT_FOR > '" + hint + "'");
    const std::string models = tmp + "/models";
    plat::FileDialogDesc desc;
    desc.title = kTitle.c_str();
    desc.initialDir = models.c_str();
    desc.owner = handle;
    char result[1024] = "";
    ASSERT_TRUE(plat::RunOpenFileDialog(desc, result, sizeof(result)));
    EXPECT_EQ(std::string(result), models + "/car.kmf");

    char id[32];
    snprintf(id, sizeof id, "0x%lx", (unsigned long)handle);
    EXPECT_NE(ReadAll(hint).find(id), std::string::npos) << ReadAll(hint);
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(plat::x11::g.dpy, &focus, &revert);
    EXPECT_EQ((uintptr_t)focus, handle);
    plat::DestroyNativeWindow(owner);
}

// A save dialog offers the suggested name in the folder it is given and returns a file that does
// not exist yet; filters with several patterns are accepted.
TEST_F(GtkFileDlg, SaveDialogReturnsANewFileWithTheOfferedName)
{
    const std::string kTitle = "Lacquer test save dialog";
    DriveDialog(kTitle, "Return");
    const std::string models = tmp + "/models";
    const plat::FileFilter filters[] = {{"Shader and model files", "*.shd;*.kmf"}, {"All files", "*.*"}};
    plat::FileDialogDesc desc;
    desc.title = kTitle.c_str();
    desc.initialDir = models.c_str();
    desc.initialFile = "copy.shd";
    desc.filters = filters;
    desc.filterCount = 2;
    desc.save = true;
    char result[1024] = "";
    ASSERT_TRUE(plat::RunOpenFileDialog(desc, result, sizeof(result)));
    EXPECT_EQ(std::string(result), models + "/copy.shd");
}
