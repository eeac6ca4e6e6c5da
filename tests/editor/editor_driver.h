// Runs the real editor program in a scratch folder under the test's X server, finds its root
// window and 3D view, drives it with xdotool and reads its pixels back with Xlib.
#ifndef TESTS_EDITOR_DRIVER_H
#define TESTS_EDITOR_DRIVER_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace editor_test {

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::string ReadFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// Polls until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()> &cond, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (cond())
            return true;
        SleepMs(100);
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

class Editor
{
public:
    Editor()
    {
        char tmpl[] = "/tmp/lacquer_e2e_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        dpy = XOpenDisplay(nullptr);
    }
    ~Editor()
    {
        Kill();
        if (dpy)
            XCloseDisplay(dpy);
        if (!dir.empty() && getenv("LACQUER_KEEP_E2E") == nullptr)
            system(("rm -rf '" + dir + "'").c_str());
    }

    // Copies the committed sample folder into the scratch folder.
    bool CopySample()
    {
        std::string cmd = "cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'";
        return system(cmd.c_str()) == 0;
    }

    std::string Path(const std::string &rel) const { return dir + "/" + rel; }
    std::string Log() const { return ReadFile(Path("editor_output.txt")); }

    // Starts the program in the scratch folder with its output in editor_output.txt, and waits
    // for its root window and 3D view.
    bool Start(int timeoutMs = 60000)
    {
        if (!dpy || dir.empty())
            return false;
        std::vector<Window> before = TopLevels();
        pid = fork();
        if (pid == 0)
        {
            if (chdir(dir.c_str()) != 0)
                _exit(127);
            FILE *out = freopen("editor_output.txt", "w", stdout);
            if (out)
                dup2(fileno(stdout), 2);
            execl(LACQUER_BINARY_DIR "/editor/lacquer", "lacquer", (char *)nullptr);
            _exit(127);
        }
        if (pid < 0)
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
                    Window view = FirstMappedChild(w);
                    if (!old && IsShown(w) && view)
                    {
                        shell = w;
                        this->view = view;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // Give the loop time to paint a few frames and the widgets to expose.
        return found && shell && Running() && WaitFor([&] { return ViewHasModelOrFrame(); }, 20000);
    }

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
    Shot GrabView() { return Grab(view); }
    Shot GrabShell() { return Grab(shell); }

    // xdotool with a window id in place of WIN.
    static bool Xdo(const std::string &args) { return system(("xdotool " + args + " >/dev/null 2>&1").c_str()) == 0; }
    // Moves the pointer to a point of a window (the keyboard focus follows the pointer) and
    // clicks there with a button.
    bool Click(Window w, int x, int y, int button = 1)
    {
        bool ok = Xdo("mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " +
                      std::to_string(y) + " click " + std::to_string(button));
        SleepMs(300);
        return ok;
    }
    // Types a key (xdotool key names) with the pointer over the 3D view.
    bool Key(const std::string &keys)
    {
        Xdo("mousemove --window " + std::to_string(view) + " 400 300");
        bool ok = Xdo("key " + keys);
        SleepMs(300);
        return ok;
    }

    std::string dir;
    Display *dpy = nullptr;
    Window shell = 0, view = 0;
    pid_t pid = -1;
    int exitStatus = -1;

private:
    std::vector<Window> TopLevels()
    {
        std::vector<Window> out;
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        {
            out.assign(kids, kids + n);
            XFree(kids);
        }
        return out;
    }
    bool IsShown(Window w)
    {
        XWindowAttributes a;
        return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
    }
    // The first mapped child window: the 3D view is the root window's only native child.
    Window FirstMappedChild(Window w)
    {
        Window root, parent, *kids = nullptr, found = 0;
        unsigned n = 0;
        if (XQueryTree(dpy, w, &root, &parent, &kids, &n))
        {
            for (unsigned i = 0; i < n && !found; i++)
                if (IsShown(kids[i]))
                    found = kids[i];
            XFree(kids);
        }
        return found;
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

} // namespace editor_test

#endif
