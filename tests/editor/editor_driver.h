// Runs the real editor program (this build's, or the Windows build's under Wine) in a scratch
// folder under the test's X server, finds its windows, drives it with xdotool and reads its
// pixels back with Xlib.
#ifndef TESTS_EDITOR_DRIVER_H
#define TESTS_EDITOR_DRIVER_H

#include <gtest/gtest.h>

#include "support/testfs.h"
#include "support/xdo_shell.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace editor_test {

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using testfs::ReadFile;
using testfs::SaveRenamed;
using testfs::SolidTGA;
using testfs::WriteFile;

// Polls every pollMs until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &cond, int timeoutMs, int pollMs = 100)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (cond())
            return true;
        SleepMs(pollMs);
    }
    return cond();
}

// A picture read from a window, RGB bytes, row 0 at the top.
struct Shot
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *At(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }

    // Pixels in the rectangle for which the predicate holds.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(const unsigned char *)> &pred) const
    {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(h, y1); y++)
            for (int x = std::max(0, x0); x < std::min(w, x1); x++)
                if (pred(At(x, y)))
                    n++;
        return n;
    }
};

inline bool IsRed(const unsigned char *p) { return p[0] > p[1] + 60 && p[0] > p[2] + 40; }
inline bool IsWhite(const unsigned char *p) { return p[0] > 215 && p[1] > 215 && p[2] > 215; }
// The view's clear colour (0.1, 0.1, 0.4).
inline bool IsBackground(const unsigned char *p)
{
    return std::abs(p[0] - 25) < 6 && std::abs(p[1] - 25) < 6 && std::abs(p[2] - 102) < 6;
}

// The program's windows come and go while a test looks at them: an X error about a window that
// has gone is no failure of the test.
inline int IgnoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

inline bool HaveXdotool() { return system("command -v xdotool >/dev/null 2>&1") == 0; }

// The sample's layout: view (16, 32, 768, 576) in a 1000 x 800 root window; three 256-pixel model
// columns; the operation buttons right of the view, 43 pixels apart.
constexpr int kViewX = 16, kViewY = 32, kViewW = 768, kViewH = 576, kCol = kViewW / 3;
// A point of operation button j beside a view of the given width (root window coordinates).
inline int OpButtonX(int viewW = kViewW) { return kViewX + viewW + 10 + 75; }
inline int OpButtonY(int j) { return kViewY + 77 + 43 * j + 17; }

// Pixels of model column k that are not the clear colour: how much of the model is drawn.
inline int Coverage(const Shot &s, int k)
{
    return s.Count(k * kCol, 0, (k + 1) * kCol, kCol, [](const unsigned char *p) { return !IsBackground(p); });
}

// A TGA file as a picture, row 0 at the top; empty when it is not a whole 24- or 32-bit TGA.
inline Shot ReadTga(const std::string &tga)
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
        for (int x = 0; x < w; x++)
        {
            const unsigned char *p = px + ((size_t)(topDown ? y : h - 1 - y) * w + x) * bytes;
            unsigned char *d = &s.rgb[((size_t)y * w + x) * 3];
            d[0] = p[2];
            d[1] = p[1];
            d[2] = p[0];
        }
    return s;
}

// A program started in a scratch folder with its output in editor_output.txt there. The folder
// goes with the object unless LACQUER_KEEP_E2E is set; a program still running is killed.
class ScratchProgram
{
public:
    // tmpl: mkdtemp's pattern for the folder; settleMs: the time the program is given to answer
    // a click or a key before the next input goes, 0 for none. The X server hands a program its
    // input in order, so a test waits only for what it looks at; a program under Wine, which
    // passes focus and input on by its own ways, is given the time.
    ScratchProgram(const char *tmpl, int settleMs) : settleMs(settleMs)
    {
        std::string t = tmpl;
        dir = mkdtemp(&t[0]) ? t : "";
        XSetErrorHandler(IgnoreXErrors);
        dpy = XOpenDisplay(nullptr);
    }
    ScratchProgram(const ScratchProgram &) = delete;
    ScratchProgram &operator=(const ScratchProgram &) = delete;
    ~ScratchProgram()
    {
        Kill();
        if (dpy)
            XCloseDisplay(dpy);
        std::error_code ec;
        if (!dir.empty() && getenv("LACQUER_KEEP_E2E") == nullptr)
            std::filesystem::remove_all(dir, ec);
    }

    // The user's settings file of the program (see configHome).
    std::string UserSettingsPath() const
    {
        return (configHome.empty() ? dir + "/.config" : configHome) + "/lacquer/lacquer.ini";
    }

    // Copies the committed sample folder into the scratch folder.
    bool CopySample()
    {
        std::string cmd = "cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'";
        return system(cmd.c_str()) == 0;
    }

    std::string Path(const std::string &rel) const { return dir + "/" + rel; }
    std::string Log() const { return ReadFile(Path("editor_output.txt")); }

    bool Running()
    {
        if (pid <= 0)
            return false;
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid)
        {
            exitStatus = st;
            pid = -1;
            return false;
        }
        return true;
    }

    // Waits for the process to end; the wait status, or -1 when it is still running.
    int WaitExit(int timeoutMs)
    {
        WaitFor([&] { return !Running(); }, timeoutMs);
        return pid > 0 ? -1 : exitStatus;
    }

    void Kill()
    {
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }

    // Window-relative geometry of a window: x, y inside its parent, width, height.
    bool Geometry(Window w, int &x, int &y, int &width, int &height)
    {
        XWindowAttributes a;
        if (!w || !XGetWindowAttributes(dpy, w, &a))
            return false;
        x = a.x;
        y = a.y;
        width = a.width;
        height = a.height;
        return true;
    }

    Shot Grab(Window w)
    {
        Shot s;
        XWindowAttributes a;
        XSync(dpy, False);
        if (!w || !XGetWindowAttributes(dpy, w, &a))
            return s;
        XImage *img = XGetImage(dpy, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
        if (!img)
            return s;
        s.w = a.width;
        s.h = a.height;
        s.rgb.resize((size_t)s.w * s.h * 3);
        for (int y = 0; y < s.h; y++)
            for (int x = 0; x < s.w; x++)
            {
                unsigned long p = XGetPixel(img, x, y);
                unsigned char *d = &s.rgb[((size_t)y * s.w + x) * 3];
                d[0] = (unsigned char)((p & img->red_mask) >> 16);
                d[1] = (unsigned char)((p & img->green_mask) >> 8);
                d[2] = (unsigned char)(p & img->blue_mask);
            }
        XDestroyImage(img);
        return s;
    }
    Shot GrabShell() { return Grab(shell); }

    // A window's title (its name property); empty when it has none.
    std::string Title(Window w)
    {
        char *name = nullptr;
        std::string t;
        if (w && XFetchName(dpy, w, &name) && name)
            t = name;
        if (name)
            XFree(name);
        return t;
    }

    // The mapped windows directly below a window.
    std::vector<Window> MappedChildren(Window w)
    {
        std::vector<Window> out;
        for (Window c : Children(w))
            if (IsShown(c))
                out.push_back(c);
        return out;
    }

    // xdotool with a window id in place of WIN.
    static bool Xdo(const std::string &args) { return system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }
    // Answers the file dialog titled `title` once it shows: types the path into its location
    // field and presses Enter, then waits for the dialog to go; one still open 10 seconds later
    // is closed. The half seconds pace the keys for the toolkit's location field, which opens
    // with the first key. A save dialog's name field holds the suggested name, part of it
    // selected: it is selected whole first.
    static bool ChooseInFileDialog(const std::string &title, const std::string &path, bool save = false)
    {
        std::string drive = "( id=$(timeout 60 xdotool search --sync --onlyvisible --name '" + title +
                            "' | head -n 1); "
                            "[ -n \"$id\" ] || exit 0; sleep 1; xdotool mousemove --window $id 200 150; "
                            "xdotool windowfocus $id 2>/dev/null; sleep 0.5; xdotool key ctrl+l; sleep 0.5; " +
                            std::string(save ? "xdotool key ctrl+a; " : "") + "xdotool type --delay 30 '" + path +
                            "'; sleep 0.5; xdotool key Return; " + xdoshell::UntilGone(title, 10) +
                            "xdotool search --onlyvisible --name '" + title +
                            "' 2>/dev/null | while read w; do xdotool windowkill $w; done ) >/dev/null 2>&1";
        return system(drive.c_str()) == 0;
    }
    // Cancels the file dialog titled `title` once it shows (Escape), then waits for it to go;
    // false when none showed within `seconds`.
    static bool CancelFileDialog(const std::string &title, int seconds = 60)
    {
        std::string drive = "id=$(timeout " + std::to_string(seconds) +
                            " xdotool search --sync --onlyvisible --name '" + title +
                            "' | head -n 1); [ -n \"$id\" ] || exit 1; sleep 1; "
                            "xdotool mousemove --window $id 200 150; xdotool windowfocus $id 2>/dev/null; "
                            "sleep 0.5; xdotool key Escape; " +
                            xdoshell::UntilGone(title, 10) + "! xdotool search --onlyvisible --name '" + title + "'";
        return system(("( " + drive + " ) >/dev/null 2>&1").c_str()) == 0;
    }
    // Moves the pointer to a point of a window (the keyboard focus follows the pointer) and
    // clicks there with a button. The pointer comes from a pixel beside the point, so that two
    // clicks at one place never make a double click.
    bool Click(Window w, int x, int y, int button = 1)
    {
        const std::string win = "mousemove --window " + std::to_string(w) + " ";
        bool ok = Xdo(win + std::to_string(x + 1) + " " + std::to_string(y) + " " + win + std::to_string(x) + " " +
                      std::to_string(y) + " click " + std::to_string(button));
        Pause();
        return ok;
    }

    std::string dir;
    // The program's per-user settings folder (XDG_CONFIG_HOME): the scratch folder's own unless
    // a test shares one between programs.
    std::string configHome;
    Display *dpy = nullptr;
    Window shell = 0; // the program's root window
    pid_t pid = -1;
    int exitStatus = -1;

protected:
    // Starts the program: the child goes to the scratch folder, sends its output to
    // editor_output.txt and runs exec, which returns only when the program cannot be started.
    bool Launch(const std::function<void()> &exec)
    {
        if (!dpy || dir.empty())
            return false;
        pid = fork();
        if (pid == 0)
        {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            setenv("XDG_CONFIG_HOME", (configHome.empty() ? dir + "/.config" : configHome).c_str(), 1);
            // Its data folder (conversions of interchange models, the toolkit's recent files).
            setenv("XDG_DATA_HOME", (dir + "/.local/share").c_str(), 1);
            FILE *out = freopen("editor_output.txt", "w", stdout);
            if (out)
                dup2(fileno(stdout), 2);
            exec();
            _exit(127);
        }
        return pid > 0;
    }
    // Types keys (xdotool key names) with the pointer over a point of a window.
    bool KeyOver(Window w, int x, int y, const std::string &keys)
    {
        Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " + std::to_string(y));
        bool ok = Xdo("key " + keys);
        Pause();
        return ok;
    }
    std::vector<Window> Children(Window w)
    {
        std::vector<Window> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, w, &root, &parent, &kids, &n))
        {
            out.assign(kids, kids + n);
            XFree(kids);
        }
        return out;
    }
    std::vector<Window> TopLevels() { return Children(DefaultRootWindow(dpy)); }
    // The program's own window in a top-level window: the window itself, or the one a window
    // manager's frame holds (the window that carries a class hint); 0 when there is none.
    Window ClientOf(Window top)
    {
        XClassHint hint;
        if (XGetClassHint(dpy, top, &hint))
        {
            XFree(hint.res_name);
            XFree(hint.res_class);
            return top;
        }
        for (Window c : Children(top))
            if (Window w = ClientOf(c))
                return w;
        return 0;
    }
    bool IsShown(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }

private:
    void Pause()
    {
        if (settleMs > 0)
            SleepMs(settleMs);
    }
    int settleMs;
};

// This build's editor. Its root window is a new top-level window; the 3D view is the root
// window's only native child.
class Editor : public ScratchProgram
{
public:
    Editor() : ScratchProgram("/tmp/lacquer_e2e_XXXXXX", 0) {}

    // Starts the program and waits for its root window and 3D view, and for a first frame.
    bool Start(int timeoutMs = 60000)
    {
        // Give the loop time to paint a few frames and the widgets to expose.
        return StartWindows(timeoutMs) && WaitFor([&] { return ViewHasModelOrFrame(); }, 20000);
    }
    // Starts the program and waits for its root window and 3D view only: the first frame comes
    // after a question asked at start.
    bool StartWindows(int timeoutMs = 60000)
    {
        std::vector<Window> before = TopLevels();
        if (!Launch([this] {
                std::vector<char *> argv{(char *)"lacquer"};
                for (std::string &a : args)
                    argv.push_back(&a[0]);
                argv.push_back(nullptr);
                execv(binary.c_str(), argv.data());
            }))
            return false;
        bool found = WaitFor(
            [&] {
                if (!Running())
                    return true;
                for (Window w : TopLevels())
                {
                    bool old = false;
                    for (Window b : before)
                        old = old || b == w;
                    Window client = old ? 0 : ClientOf(w);
                    Window view = client ? FirstMappedChild(client) : 0;
                    if (IsShown(w) && client && IsShown(client) && view)
                    {
                        shell = client;
                        this->view = view;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found && shell && Running();
    }
    // The root window's title as the window manager sees it.
    using ScratchProgram::Title;
    std::string Title() { return Title(shell); }

    Shot GrabView() { return Grab(view); }
    // Waits until the view has shown `frames` new pictures; false when fewer came in time. The
    // model turns with the clock, so each frame differs from the one before, and the program
    // draws a frame only when it has handled every input that came before: after a key or a
    // click, two new frames mean it was answered. The view stands still while a dialog is open
    // and with fixed angles.
    bool WaitFrames(int frames = 2, int timeoutMs = 20000)
    {
        Shot last = GrabView();
        int seen = 0;
        return WaitFor(
            [&] {
                Shot now = GrabView();
                if (now.rgb != last.rgb)
                {
                    seen++;
                    last = std::move(now);
                }
                return seen >= frames;
            },
            timeoutMs);
    }
    // The program started and its arguments: this build's editor without any by default.
    std::string binary = LACQUER_BINARY_DIR "/editor/lacquer";
    std::vector<std::string> args;
    // Types a key (xdotool key names) with the pointer over the 3D view.
    bool Key(const std::string &keys) { return KeyOver(view, 400, 300, keys); }

    Window view = 0;

private:
    Window FirstMappedChild(Window w)
    {
        std::vector<Window> kids = MappedChildren(w);
        return kids.empty() ? 0 : kids.front();
    }
    // True once the view shows something besides its clear colour, or at least the clear
    // colour itself (a frame was presented).
    bool ViewHasModelOrFrame()
    {
        Shot s = GrabView();
        if (s.w == 0)
            return false;
        return s.Count(0, 0, s.w, s.h, IsBackground) > s.w * s.h / 10;
    }
};

// Columns 1 and 2 show the model at the same angle in one frame; with layer 0 edited, column 1
// draws the layers up to the edited one and column 2 the whole shader, so their coverages match
// while layer 0 is opaque. The mean ratio over a few frames.
inline double CoverageRatio(Editor &e, int frames = 4)
{
    double sum = 0;
    for (int i = 0; i < frames; i++)
    {
        Shot s = e.GrabView();
        sum += (double)Coverage(s, 1) / std::max(1, Coverage(s, 2));
        e.WaitFrames(1);
    }
    return sum / frames;
}

// Pixels of the view that differ between two pictures, leaving out the frame-rate line (the
// second text line at the top left) and the status line at the bottom, which change by
// themselves.
inline int ChangedPixels(const Shot &a, const Shot &b)
{
    const int statusLineH = 22, fpsTop = 38, fpsBottom = 60, fpsRight = 300;
    int n = 0;
    for (int y = 0; y < std::min(a.h, b.h) - statusLineH; y++)
        for (int x = 0; x < std::min(a.w, b.w); x++)
            if (!(y >= fpsTop && y < fpsBottom && x < fpsRight) && memcmp(a.At(x, y), b.At(x, y), 3) != 0)
                n++;
    return n;
}

// The dialog open inside the root window (its native windows are the view and a dialog while
// one is open), or 0.
inline Window OpenDialog(Editor &e)
{
    for (Window w : e.MappedChildren(e.shell))
        if (w != e.view)
            return w;
    return 0;
}
// Waits for a dialog to open inside the root window, or for the open one to close.
inline bool WaitDialog(Editor &e, bool open, int timeoutMs = 10000)
{
    return WaitFor([&] { return (OpenDialog(e) != 0) == open; }, timeoutMs);
}

// The settings file's window sizes as both builds must show them: the defaults without a file,
// and sizes given with an integer expression.
struct WindowSizeCase
{
    const char *ini; // nullptr: no settings file at all
    int shellW, shellH, viewW, viewH;
};
const WindowSizeCase kWindowSizeCases[] = {
    // Without settings: the largest view of the sample's shape that the 1280 x 1024 screen holds.
    {nullptr, 1264, 896, 1072, 804},
    {"resolution\n{\n  width=512+128\n  height=400\n}\nview\n{\n  width=300\n  height=200\n}\n", 640, 400, 300, 200},
};

// A test with the editor started on a scratch copy of the sample; Prepare() changes the copy
// before the start. Skipped without xdotool.
class SampleEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveXdotool())
            GTEST_SKIP() << "xdotool missing";
        ASSERT_NE(e.dpy, nullptr) << "no X display";
        ASSERT_TRUE(e.CopySample());
        Prepare();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(e.Start()) << e.Log();
    }
    void TearDown() override
    {
        if (e.Running())
        {
            // After a change shift+Q asks whether to save it: D discards.
            e.Key("shift+q");
            if (e.WaitExit(3000) == -1)
                e.Xdo("key d");
            e.WaitExit(10000);
        }
    }
    virtual void Prepare() {}

    Editor e;
};

} // namespace editor_test

#endif
