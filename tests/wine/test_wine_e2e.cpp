// The Windows build of the editor end to end under Wine: started in a scratch folder with the
// Wine loader, found by its top-level X window, driven with xdotool, judged by its windows, the
// screenshot it writes, its files and its exit status. LACQUER_WIN_BUILD names the Windows build
// folder (build-win/ of the source tree by default); its wineprefix/ holds Wine's state.
#include <gtest/gtest.h>

#include "editor/editor_driver.h"

#include <cstring>

using namespace editor_test;

namespace {

std::string WinBuild()
{
    const char *env = getenv("LACQUER_WIN_BUILD");
    return env && *env ? env : LACQUER_SOURCE_DIR "/build-win";
}

bool HaveTools()
{
    return system("command -v xdotool >/dev/null 2>&1 && command -v wine >/dev/null 2>&1") == 0;
}

// The sample's layout: view (16, 32, 768, 576) in the root window; three 256-pixel columns.
constexpr int kViewX = 16, kViewY = 32, kViewW = 768, kViewH = 576, kCol = kViewW / 3;

// The editor under Wine. Its root window is a top-level X window named "Vireo"; the 3D view's
// GL surface is an X window of the view's size that Wine keeps elsewhere in the tree.
class WineEditor
{
public:
    WineEditor()
    {
        char tmpl[] = "/tmp/lacquer_wine_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        dpy = XOpenDisplay(nullptr);
        // Wine makes and destroys helper windows all the time: a window that vanishes while
        // the tree is searched is not an error of the program under test.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    ~WineEditor()
    {
        Kill();
        if (dpy)
            XCloseDisplay(dpy);
        if (!dir.empty() && getenv("LACQUER_KEEP_E2E") == nullptr)
            system(("rm -rf '" + dir + "'").c_str());
    }

    bool CopySample()
    {
        return system(("cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'").c_str()) == 0;
    }
    std::string Path(const std::string &rel) const { return dir + "/" + rel; }
    std::string Log() const { return ReadFile(Path("editor_output.txt")); }

    bool Start(int timeoutMs = 90000)
    {
        if (!dpy || dir.empty())
            return false;
        std::string exe = WinBuild() + "/editor/lacquer.exe";
        std::string prefix = WinBuild() + "/wineprefix";
        pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            setenv("WINEPREFIX", prefix.c_str(), 1);
            setenv("WINEDEBUG", "-all", 1);
            FILE *out = freopen("editor_output.txt", "w", stdout);
            if (out)
                dup2(fileno(stdout), 2);
            execlp("wine", "wine", exe.c_str(), (char *)nullptr);
            _exit(127);
        }
        if (pid < 0)
            return false;
        bool found = WaitFor([&] { return !Running() || (shell = FindShell()) != 0; }, timeoutMs);
        // Fonts and the first frames take a moment under Wine.
        SleepMs(3000);
        return found && shell && Running();
    }

    bool Running()
    {
        if (pid <= 0)
            return false;
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            exitStatus = st;
            pid = -1;
            return false;
        }
        return true;
    }
    int WaitExit(int timeoutMs)
    {
        WaitFor([&] { return !Running(); }, timeoutMs);
        return pid > 0 ? -1 : exitStatus;
    }
    void Kill()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    bool Geometry(Window w, int &width, int &height)
    {
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(dpy, w, &a))
            return false;
        width = a.width;
        height = a.height;
        return true;
    }

    // Whether a mapped X window of exactly this size exists anywhere below the root.
    bool HasWindowOfSize(int width, int height) { return Search(DefaultRootWindow(dpy), width, height); }

    static bool Xdo(const std::string &args) { return system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }
    bool Click(int x, int y)
    {
        bool ok = Xdo("mousemove --window " + std::to_string(shell) + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click 1");
        SleepMs(500);
        return ok;
    }
    // Types keys with the pointer over the view's area of the root window.
    bool Key(const std::string &keys)
    {
        Xdo("mousemove --window " + std::to_string(shell) + " 200 200");
        bool ok = Xdo("key " + keys);
        SleepMs(500);
        return ok;
    }

    // The shown top-level window whose name is (or, not exact, contains) name, or 0.
    Window FindNamed(const char *name, bool exact = false)
    {
        Window found = 0;
        for (Window w : TopLevels()) {
            char *n = nullptr;
            if (IsShown(w) && XFetchName(dpy, w, &n) && n) {
                if (exact ? strcmp(n, name) == 0 : strstr(n, name) != nullptr)
                    found = w;
                XFree(n);
            }
        }
        return found;
    }

    std::string dir;
    Display *dpy = nullptr;
    Window shell = 0;
    pid_t pid = -1;
    int exitStatus = -1;

private:
    std::vector<Window> Children(Window w)
    {
        std::vector<Window> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
            out.assign(kids, kids + n);
            XFree(kids);
        }
        return out;
    }
    std::vector<Window> TopLevels() { return Children(DefaultRootWindow(dpy)); }
    bool IsShown(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    Window FindShell() { return FindNamed("Vireo", true); }
    bool Search(Window w, int width, int height)
    {
        for (Window c : Children(w)) {
            int cw, ch;
            if (IsShown(c) && Geometry(c, cw, ch) && cw == width && ch == height)
                return true;
            if (Search(c, width, height))
                return true;
        }
        return false;
    }
};

// A TGA file as a picture, row 0 at the top; empty when it is not a 24- or 32-bit TGA.
Shot ReadTga(const std::string &tga)
{
    Shot s;
    if (tga.size() < 18)
        return s;
    const unsigned char *b = (const unsigned char *)tga.data();
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8, bpp = b[16];
    if ((bpp != 24 && bpp != 32) || tga.size() < 18 + (size_t)b[0] + (size_t)w * h * (bpp / 8))
        return s;
    const int bytes = bpp / 8;
    bool topDown = (b[17] & 0x20) != 0;
    s.w = w;
    s.h = h;
    s.rgb.resize((size_t)w * h * 3);
    const unsigned char *px = b + 18 + b[0];
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = px + ((size_t)(topDown ? y : h - 1 - y) * w + x) * bytes;
            unsigned char *d = &s.rgb[((size_t)y * w + x) * 3];
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
        }
    return s;
}

bool ExitedWithZero(int st) { return st != -1 && WIFEXITED(st) && WEXITSTATUS(st) == 0; }

} // namespace

// Window sizes come from lacquer.ini, with the defaults without one; shift+Q ends with status 0
// and the log is written.
TEST(WineEditor, WindowSizesFromSettingsAndExit)
{
    if (!HaveTools())
        GTEST_SKIP() << "wine or xdotool missing";
    struct Case
    {
        const char *ini; // nullptr: no settings file at all
        int shellW, shellH, viewW, viewH;
    } cases[] = {
        {nullptr, 640, 480, 512, 512},
        {"resolution\n{\n  width=512+128\n  height=400\n}\nview\n{\n  width=300\n  height=200\n}\n", 640, 400, 300,
         200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no lacquer.ini)");
        WineEditor e;
        ASSERT_NE(e.dpy, nullptr);
        if (c.ini)
            WriteFile(e.Path("lacquer.ini"), c.ini);
        ASSERT_TRUE(e.Start()) << e.Log();
        int w, h;
        ASSERT_TRUE(e.Geometry(e.shell, w, h));
        EXPECT_EQ(w, c.shellW);
        EXPECT_EQ(h, c.shellH);
        EXPECT_TRUE(e.HasWindowOfSize(c.viewW, c.viewH));
        e.Key("q");
        SleepMs(1000);
        ASSERT_TRUE(e.Running()) << "plain Q must not end the program";
        e.Key("shift+q");
        int st = e.WaitExit(20000);
        EXPECT_TRUE(ExitedWithZero(st)) << "status " << st << "\n" << e.Log();
        std::string log = ReadFile(e.Path("QLOG.txt"));
        EXPECT_NE(log.find("Pixfmt"), std::string::npos) << log;
    }
}

// F12 writes the root window with the 3D view's picture in it: the clear colour, the painted
// body in the model columns, the panels beside it, the title bar at the top.
TEST(WineEditor, F12ScreenshotHoldsTheModel)
{
    if (!HaveTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    ASSERT_TRUE(e.Start()) << e.Log();
    // The first frames take a while under Wine on a busy machine: take screenshots until one
    // shows the view's clear colour.
    Shot s;
    auto viewShown = [&] {
        return s.w > kViewX + kViewW && s.h > kViewY + kViewH &&
               s.Count(kViewX, kViewY, kViewX + kViewW, kViewY + kViewH, IsBackground) > kViewW * kViewH / 3;
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            remove(e.Path("sshot_lacquer.tga").c_str());
            e.Key("F12");
            std::string tga;
            WaitFor(
                [&] {
                    tga = ReadFile(e.Path("sshot_lacquer.tga"));
                    return tga.size() > 18;
                },
                10000);
            SleepMs(1000);
            s = ReadTga(ReadFile(e.Path("sshot_lacquer.tga")));
            return viewShown();
        },
        60000))
        << e.Log();
    int sw, sh;
    ASSERT_TRUE(e.Geometry(e.shell, sw, sh));
    ASSERT_EQ(s.w, sw);
    ASSERT_EQ(s.h, sh);
    auto inView = [&](int x0, int y0, int x1, int y1, const std::function<bool(const unsigned char *)> &f) {
        return s.Count(kViewX + x0, kViewY + y0, kViewX + x1, kViewY + y1, f);
    };
    EXPECT_GT(inView(0, 0, kViewW, kViewH, IsBackground), kViewW * kViewH / 3);
    for (int k = 0; k < 3; k++)
        EXPECT_GT(inView(k * kCol, 0, (k + 1) * kCol, kCol, IsRed), 300) << "column " << k;
    EXPECT_LT(s.Count(kViewX + kViewW + 10, kViewY + 77, s.w, kViewY + 77 + 43 * 12, IsBackground), 100);
    auto blue = [](const unsigned char *p) { return p[2] > p[0] + 40; };
    EXPECT_TRUE(blue(s.At(s.w / 2, 8)));
    EXPECT_FALSE(blue(s.At(s.w / 2, s.h - 8)));
    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000)));
}

// The file chooser ("*Load shader") opens as the system's dialog; Esc cancels it, the program
// goes on, and the settings file is left as it was.
TEST(WineEditor, FileChooserOpensAndCancels)
{
    if (!HaveTools())
        GTEST_SKIP() << "wine or xdotool missing";
    WineEditor e;
    ASSERT_NE(e.dpy, nullptr);
    ASSERT_TRUE(e.CopySample());
    std::string iniBefore = ReadFile(e.Path("lacquer.ini"));
    ASSERT_TRUE(e.Start()) << e.Log();
    ASSERT_TRUE(e.Click(kViewX - 2 + 65, kViewY + kViewH + 10 + 17));
    Window dlg = 0;
    ASSERT_TRUE(WaitFor([&] { return (dlg = e.FindNamed("Load shader")) != 0; }, 30000)) << e.Log();
    SleepMs(1000);
    WineEditor::Xdo("mousemove --window " + std::to_string(dlg) + " 50 10");
    WineEditor::Xdo("key Escape");
    EXPECT_TRUE(WaitFor([&] { return e.FindNamed("Load shader") == 0; }, 15000));
    SleepMs(1000);
    ASSERT_TRUE(e.Running());
    e.Key("shift+q");
    EXPECT_TRUE(ExitedWithZero(e.WaitExit(20000))) << e.Log();
    std::string iniAfter = ReadFile(e.Path("lacquer.ini"));
    EXPECT_EQ(iniAfter.find("qfiledlg"), std::string::npos) << iniAfter;
}
