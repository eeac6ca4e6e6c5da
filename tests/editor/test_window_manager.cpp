// The editor under a real window manager on a laptop-sized screen (a server of its own, 1366 x
// 768, with openbox): the root window tells the window manager its minimum size, and whatever
// sizes the user gives it (smaller, larger, maximised and restored), every button stands whole
// inside it, where a fresh start at that size puts it.
#include <gtest/gtest.h>

#include "editor_driver.h"
#include "view/layout.h"

#include <X11/Xatom.h>

#include <fcntl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace editor_test;

namespace {

// The sample's settings made 100 pixels lower to fit the screen: a 1000 x 700 root window holding
// a 768 x 476 view at (16, 32).
const QRect kRoot(0, 0, 1000, 700), kStartView(16, 32, 768, 476);

pid_t Spawn(const std::vector<std::string> &args)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t &pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

std::string Output(const std::string &cmd)
{
    std::string out;
    if (FILE *p = popen(cmd.c_str(), "r")) {
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The share of a button's face (light grey) and label (dark) in the rectangle shrunk by 4
// pixels a side; the windows' grey background is neither.
double FaceShare(const Shot &s, const QRect &r)
{
    const int x0 = r.x + 4, y0 = r.y + 4, x1 = r.x + r.width - 4, y1 = r.y + r.height - 4;
    const int n = s.Count(x0, y0, x1, y1, [](const unsigned char *p) { return p[1] > 170 || p[1] < 60; });
    return (double)n / std::max(1, (x1 - x0) * (y1 - y0));
}

class UnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (system("command -v openbox >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1 && "
                   "command -v xprop >/dev/null 2>&1") != 0 ||
            !HaveXdotool())
            GTEST_SKIP() << "openbox, Xvfb, xprop or xdotool missing";
        // A server of its own: the window manager must not touch the other tests' windows.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        server = fork();
        if (server == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten", "tcp",
                   (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        if (const char *d = getenv("DISPLAY"))
            oldDisplay = d;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        displaySet = true;
        wm = Spawn({"openbox", "--sm-disable"});
        ASSERT_TRUE(WaitFor([] { return Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
                            20000))
            << "openbox did not start";
        e.reset(new Editor);
        ASSERT_NE(e->dpy, nullptr);
        ASSERT_TRUE(e->CopySample());
        std::string ini = ReadFile(e->Path("lacquer.ini"));
        const size_t root = ini.find("height=800"), view = ini.find("height=576");
        ASSERT_TRUE(root != std::string::npos && view != std::string::npos) << ini;
        ini.replace(root, 10, "height=700");
        ini.replace(view, 10, "height=476");
        WriteFile(e->Path("lacquer.ini"), ini);
        ASSERT_TRUE(e->Start()) << e->Log();
    }
    void TearDown() override
    {
        if (e && e->Running()) {
            e->Key("shift+q");
            e->WaitExit(10000);
        }
        e.reset();
        Stop(wm);
        Stop(server);
        if (displaySet && !oldDisplay.empty())
            setenv("DISPLAY", oldDisplay.c_str(), 1);
        else if (displaySet)
            unsetenv("DISPLAY");
    }

    // Resizes the root window and waits until it has a size other than the one it had.
    void SizeTo(int w, int h, int &gotW, int &gotH)
    {
        int x, y;
        e->Geometry(e->shell, x, y, gotW, gotH);
        ASSERT_TRUE(Editor::Xdo("windowsize " + std::to_string(e->shell) + " " + std::to_string(w) + " " +
                                std::to_string(h)));
        Settle(gotW, gotH);
    }
    // Waits until the root window's size is the same in two looks 400 ms apart (the window
    // manager may size it in steps) and the editor has drawn frames at that size; answers it.
    void Settle(int &w, int &h)
    {
        int x, y, lastW = -1, lastH = -1;
        WaitFor(
            [&] {
                e->Geometry(e->shell, x, y, w, h);
                const bool same = w == lastW && h == lastH;
                lastW = w;
                lastH = h;
                return same;
            },
            20000, 400);
        e->WaitFrames(); // the editor lays out and paints at its next frame
    }
    // Every button drawn whole inside the root window, where the layout for its size puts it
    // (with the margins of the settings' root and view).
    void ExpectButtonsInside(int w, int h, const QRect &root = kRoot, const QRect &view = kStartView)
    {
        const EditorLayout l = EditorLayoutForRootSize(root, view, w, h);
        Shot s;
        auto drawn = [&](const Shot &shot) {
            for (const QRect &r : l.operations)
                if (FaceShare(shot, r) < 0.9)
                    return false;
            return true;
        };
        WaitFor([&] { return drawn(s = e->GrabShell()); }, 10000);
        ASSERT_EQ(s.w, w);
        ASSERT_EQ(s.h, h);
        for (int j = 0; j < PANEL_OPERATIONS; j++) {
            const QRect &r = l.operations[j];
            EXPECT_LE(r.y + r.height, h) << "operation button " << j << " at " << w << " x " << h;
            EXPECT_GT(FaceShare(s, r), 0.9) << "operation button " << j << " at " << w << " x " << h;
        }
        for (const QRect &r : l.shaderButtons) {
            EXPECT_LE(r.y + r.height, h);
            EXPECT_GT(FaceShare(s, r), 0.9) << "shader button at " << w << " x " << h;
        }
    }
    // The share of the pixels right of the view that equal those of another picture.
    double PanelLike(const Shot &a, const Shot &b)
    {
        if (a.w != b.w || a.h != b.h)
            return 0;
        const int x0 = kStartView.x + kStartView.width + 4;
        int same = 0, all = 0;
        for (int y = 30; y < a.h; y++)
            for (int x = x0; x < a.w; x++, all++)
                same += memcmp(a.At(x, y), b.At(x, y), 3) == 0;
        return (double)same / std::max(1, all);
    }
    // Asks the window manager to maximise the root window or to restore it.
    void Maximise(bool on)
    {
        Atom state = XInternAtom(e->dpy, "_NET_WM_STATE", False);
        XEvent ev = {};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = e->shell;
        ev.xclient.message_type = state;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = on ? 1 : 0;
        ev.xclient.data.l[1] = (long)XInternAtom(e->dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        ev.xclient.data.l[2] = (long)XInternAtom(e->dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        ev.xclient.data.l[3] = 1;
        XSendEvent(e->dpy, DefaultRootWindow(e->dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
        XFlush(e->dpy);
    }

    pid_t server = -1, wm = -1;
    std::string oldDisplay;
    bool displaySet = false;
    std::unique_ptr<Editor> e;
};

} // namespace

TEST_F(UnderWindowManager, MinimumSizeIsHintedAndEveryButtonStaysInside)
{
    int minW, minH;
    EditorMinimumRootSize(kRoot, kStartView, minW, minH);
    const std::string hints = Output("xprop -id " + std::to_string(e->shell) + " WM_NORMAL_HINTS");
    EXPECT_NE(hints.find("minimum size: " + std::to_string(minW) + " by " + std::to_string(minH)), std::string::npos)
        << hints;

    int w0, h0;
    Settle(w0, h0);
    ExpectButtonsInside(w0, h0);
    const Shot fresh = e->GrabShell();

    // Shrunk and enlarged again: the panel looks as it did at the start.
    int w, h;
    SizeTo(1000, 500, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 500);
    ExpectButtonsInside(w, h);
    SizeTo(w0, h0, w, h);
    ASSERT_EQ(w, w0);
    ASSERT_EQ(h, h0);
    ExpectButtonsInside(w, h);
    EXPECT_GT(PanelLike(e->GrabShell(), fresh), 0.999) << "the places of a fresh start";

    // The window manager keeps the window from going below the minimum.
    SizeTo(300, 260, w, h);
    EXPECT_GE(w, minW);
    EXPECT_GE(h, minH);
    ExpectButtonsInside(w, h);

    // Maximised on the 1366 x 768 screen and restored.
    SizeTo(w0, h0, w, h);
    Maximise(true);
    Settle(w, h);
    EXPECT_GT(w, w0);
    ExpectButtonsInside(w, h);
    Maximise(false);
    Settle(w, h);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h, h0);
    ExpectButtonsInside(w, h);
    EXPECT_GT(PanelLike(e->GrabShell(), fresh), 0.999) << "restored as at the start";
}

// The sample as it is asks for 800 pixels of height, more than the 768-pixel screen holds: the
// root window is made to fit the screen, frame and title bar included, its view and buttons laid
// out as for a window the user shrank to that size.
TEST_F(UnderWindowManager, RootWindowLargerThanTheScreenIsFittedToIt)
{
    e->Key("shift+q");
    e->WaitExit(10000);
    e.reset(new Editor);
    ASSERT_TRUE(e->CopySample());
    ASSERT_TRUE(e->Start()) << e->Log();
    int w, h;
    Settle(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_LT(h, 768);
    // The window manager's frame (the top-level window holding the root window) on the screen.
    Window frame = e->shell, rootWin = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    while (XQueryTree(e->dpy, frame, &rootWin, &parent, &kids, &n) && parent != rootWin) {
        if (kids)
            XFree(kids);
        kids = nullptr;
        frame = parent;
    }
    if (kids)
        XFree(kids);
    int fx, fy, fw, fh;
    ASSERT_TRUE(e->Geometry(frame, fx, fy, fw, fh));
    EXPECT_NE(frame, e->shell) << "no frame: openbox did not manage the window";
    EXPECT_GE(fx, 0);
    EXPECT_GE(fy, 0) << "the title bar is above the screen";
    EXPECT_LE(fx + fw, 1366);
    EXPECT_LE(fy + fh, 768);
    const QRect sampleRoot(0, 0, 1000, 800), sampleView(16, 32, 768, 576);
    int vx, vy, vw, vh;
    ASSERT_TRUE(e->Geometry(e->view, vx, vy, vw, vh));
    const QRect expected = EditorViewForRootSize(sampleRoot, sampleView, w, h);
    EXPECT_EQ(vw, expected.width);
    EXPECT_EQ(vh, expected.height);
    ExpectButtonsInside(w, h, sampleRoot, sampleView);
}
