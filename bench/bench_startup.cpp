// Start-up and frame-rate figures of the editor on the sample content (run under an X server,
// e.g. xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/bench_startup [runs]):
//  - time from exec of the editor to its first complete frame on screen (the model and every
//    layer's texture drawn), beside bench_glx_clear, a bare GLX program that opens a window of
//    the editor's size and presents one cleared frame. Both are timed the same way, by polling
//    the new window's pixels, in interleaved runs; the CPU time each spent by then is printed
//    beside, as it depends less on the machine's load;
//  - frames per second of the editor's own loop on the sample, with the renderer's counters.
#include "app/editor.h"
#include "core/session.h"
#include "core/settings.h"

#include "render/renderer.h"
#include "render/shader.h"
#include "vireo/app.h"
#include "vireo/info.h"
#include "vireo/widgets.h"

#include "bench_gl.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// The clear colour of the editor's view and of the reference (0.1, 0.1, 0.4).
bool IsClearColour(unsigned long p)
{
    int r = (int)((p >> 16) & 0xff), g = (int)((p >> 8) & 0xff), b = (int)(p & 0xff);
    return std::abs(r - 25) < 6 && std::abs(g - 25) < 6 && std::abs(b - 102) < 6;
}

// The background of the editor's panels (192, 192, 192).
bool IsPanelGrey(unsigned long p)
{
    int r = (int)((p >> 16) & 0xff), g = (int)((p >> 8) & 0xff), b = (int)(p & 0xff);
    return std::abs(r - 192) < 6 && std::abs(g - 192) < 6 && std::abs(b - 192) < 6;
}

// True when the test holds for every pixel of the w x h patch at (x, y) of the window.
bool Patch(Display *dpy, Window target, int x, int y, int w, int h, bool (*test)(unsigned long))
{
    XImage *img = XGetImage(dpy, target, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool all = true;
    for (int j = 0; j < h && all; j++)
        for (int i = 0; i < w && all; i++)
            all = test(XGetPixel(img, i, j));
    XDestroyImage(img);
    return all;
}

bool NotClearColour(unsigned long p) { return !IsClearColour(p); }

// What a side shows once its first frame is complete.
struct FirstFrame
{
    int viewW = 0, viewH = 0; // the editor's view window; 0: the top-level window itself
    int thumbnails = 0;       // layer thumbnails along the view's bottom edge that must be drawn
    bool panels = false;      // the panels around the view must be painted too
};

// The window that shows the frame: the top-level window, or its child of the view's size.
Window FrameWindow(Display *dpy, Window top, const FirstFrame &want)
{
    if (want.viewW == 0)
        return top;
    Window root, parent, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(dpy, top, &root, &parent, &kids, &n))
    {
        for (unsigned i = 0; i < n && !found; i++)
        {
            XWindowAttributes a;
            if (XGetWindowAttributes(dpy, kids[i], &a) && a.width == want.viewW && a.height == want.viewH)
                found = kids[i];
        }
        XFree(kids);
    }
    return found;
}

// The frame is on screen: the view's top left corner shows the clear colour (the editor's
// view is only ever shown by a buffer swap after a whole frame), each layer thumbnail's middle
// shows its texture rather than the clear colour, and the panels are painted. The thumbnails
// sit along the bottom edge, 180 pixels apart, scaled down together when they would not fit the
// width.
bool ShowsFirstFrame(Display *dpy, Window top, const FirstFrame &want)
{
    Window target = FrameWindow(dpy, top, want);
    XWindowAttributes a;
    if (!target || !XGetWindowAttributes(dpy, target, &a) || a.map_state != IsViewable || a.width < 12 ||
        a.height < 12)
        return false;
    if (!Patch(dpy, target, 2, 2, 8, 8, IsClearColour))
        return false;
    float scale = want.thumbnails > 0 && 180.0f * want.thumbnails > a.width ? a.width / (180.0f * want.thumbnails) : 1.0f;
    for (int i = 0; i < want.thumbnails; i++)
    {
        int cx = (int)((90 + 180 * i) * scale), cy = a.height - (int)(90 * scale);
        if (!Patch(dpy, target, cx - 2, cy - 2, 4, 4, NotClearColour))
            return false;
    }
    // The panels' background near the bottom right corner of the main window, below and right
    // of every panel: the panels are painted in one go before it shows.
    XWindowAttributes ta;
    if (want.panels && (!XGetWindowAttributes(dpy, top, &ta) || ta.width < 48 || ta.height < 48 ||
                        !Patch(dpy, top, ta.width - 40, ta.height - 40, 8, 8, IsPanelGrey)))
        return false;
    return true;
}

std::vector<Window> TopLevels(Display *dpy)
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

int XIgnore(Display *, XErrorEvent *) { return 0; }

struct Timing
{
    double ms = -1;    // from fork+exec to the first frame on screen; -1: never shown
    double cpuMs = -1; // the CPU time the program had used by then (all its threads)
};

// Runs the command in cwd until its first frame is on screen (at most a minute), then kills it.
Timing TimeToFirstFrame(Display *dpy, const std::string &cwd, const std::vector<std::string> &argv,
                        const FirstFrame &want)
{
    std::vector<Window> before = TopLevels(dpy);
    Clock::time_point t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0)
    {
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back((char *)a.c_str());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    Timing t;
    bool ended = false;
    while (Ms(t0, Clock::now()) < 60000)
    {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
        {
            ended = true;
            fprintf(stderr, "bench_startup: %s ended before showing its first frame\n", argv[0].c_str());
            break;
        }
        bool done = false;
        for (Window w : TopLevels(dpy))
            if (std::find(before.begin(), before.end(), w) == before.end() && ShowsFirstFrame(dpy, w, want))
                done = true;
        if (done)
        {
            t.ms = Ms(t0, Clock::now());
            break;
        }
        usleep(1000);
    }
    if (!ended)
    {
        kill(pid, SIGKILL);
        struct rusage ru;
        if (wait4(pid, nullptr, 0, &ru) == pid && t.ms > 0)
            t.cpuMs = ru.ru_utime.tv_sec * 1e3 + ru.ru_utime.tv_usec / 1e3 + ru.ru_stime.tv_sec * 1e3 +
                      ru.ru_stime.tv_usec / 1e3;
    }
    XSync(dpy, False);
    return t;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The editor's loop in this process for a few seconds: frames per second and what the
// renderer drew for the last model draw of a frame.
void FrameRate(const std::string &sampleDir, double seconds)
{
    if (chdir(sampleDir.c_str()) != 0)
        return;
    QApp *app = EditorStart();
    const QRect &viewRect = editor.settings.ViewRect();
    int frames = 0;
    Clock::time_point t0 = Clock::now();
    while (Ms(t0, Clock::now()) < seconds * 1000)
        if (app->RunOnce() == RUN_IDLE)
            frames++;
    double s = Ms(t0, Clock::now()) / 1000;
    printf("editor frame rate on the sample (%dx%d view, 3 model draws per frame): %.1f frames/s (%d frames in %.2f s)\n",
           viewRect.width, viewRect.height, frames / s, frames, s);
    if (editor.renderer && editor.renderer->GetDrawStats())
    {
        DDrawStats *ds = editor.renderer->GetDrawStats();
        printf("renderer counters for one model draw: %d triangles, %d render calls\n", ds->triangles, ds->renderCalls);
    }
    DShader *edited = editor.session ? editor.session->GetShader() : nullptr;
    if (edited && edited->stats)
    {
        printf("edited shader: %d passes;", edited->stats->passes);
        for (int i = 0; i < edited->stats->passes && i < 16; i++)
            printf(" pass %d: %d unit(s);", i + 1, edited->stats->units[i]);
        printf("\n");
    }
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
    {
        fprintf(stderr, "bench_startup: no X display (run it under xvfb-run)\n");
        return 1;
    }
    XSetErrorHandler(XIgnore);

    // The sample is copied so the editor's log and settings stay out of the source tree.
    char tmpl[] = "/tmp/lacquer_bench_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::string dir = tmpl;
    std::string cmd = "cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'";
    if (system(cmd.c_str()) != 0 || chdir(dir.c_str()) != 0)
        return 1;
    // The window sizes the editor takes from the sample's settings; the reference opens its
    // window at the editor's size.
    QRect root, view;
    {
        EditorSettingsFiles settings;
        settings.Load(SETTINGS_FILE, std::string());
        root = settings.RootRect();
        view = settings.ViewRect();
    }
    std::string self = bench::SelfDir();
    std::vector<std::string> editorCmd = {self + "/../editor/lacquer"};
    std::vector<std::string> glxCmd = {self + "/bench_glx_clear", std::to_string(root.width), std::to_string(root.height)};
    FirstFrame editorFrame, glxFrame;
    editorFrame.viewW = view.width;
    editorFrame.viewH = view.height;
    editorFrame.thumbnails = 3; // the sample's edited shader has three layers
    editorFrame.panels = true;

    bench::PrintLoad("bench_startup");
    printf("window %dx%d on both sides (the editor's view %dx%d)\n", root.width, root.height, view.width, view.height);
    fflush(stdout); // before any fork, or the children print it again
    std::vector<double> ed, gl, edCpu, glCpu, ratios, cpuRatios;
    for (int i = 0; i < runs; i++)
    {
        // Interleaved, the side that goes first alternating.
        Timing a, b;
        if (i % 2 == 0)
            a = TimeToFirstFrame(dpy, dir, glxCmd, glxFrame), b = TimeToFirstFrame(dpy, dir, editorCmd, editorFrame);
        else
            b = TimeToFirstFrame(dpy, dir, editorCmd, editorFrame), a = TimeToFirstFrame(dpy, dir, glxCmd, glxFrame);
        gl.push_back(a.ms);
        ed.push_back(b.ms);
        glCpu.push_back(a.cpuMs);
        edCpu.push_back(b.cpuMs);
        if (a.ms > 0 && b.ms > 0)
            ratios.push_back(b.ms / a.ms);
        if (a.cpuMs > 0 && b.cpuMs > 0)
            cpuRatios.push_back(b.cpuMs / a.cpuMs);
    }
    printf("start-up to the first complete frame on screen, median of %d runs (wall | CPU):\n", runs);
    printf("  bare GLX program:     %8.1f ms | %7.1f ms\n", Median(gl), Median(glCpu));
    printf("  editor on the sample: %8.1f ms | %7.1f ms\n", Median(ed), Median(edCpu));
    printf("  runs (wall ms, bare | editor):");
    for (size_t i = 0; i < gl.size(); i++)
        printf(" %.0f|%.0f", gl[i], ed[i]);
    printf("\n  runs (CPU ms, bare | editor): ");
    for (size_t i = 0; i < gl.size(); i++)
        printf(" %.0f|%.0f", glCpu[i], edCpu[i]);
    printf("\n");
    bench::PrintLoad("bench_startup");
    if (ratios.size() == (size_t)runs)
        bench::Figure("startup_ratio", Median(ratios), "<=", 1.5);
    else
        printf("bench_startup: %d of %d runs did not show a frame; no figure\n", runs - (int)ratios.size(), runs);
    if (cpuRatios.size() == (size_t)runs)
        bench::Figure("startup_cpu_ratio", Median(cpuRatios), "<=", 1.5);
    fflush(stdout);
    XCloseDisplay(dpy);

    FrameRate(dir, 3.0);
    if (chdir("/") == 0)
        system(("rm -rf '" + dir + "'").c_str());
    // The editor's objects and windows are left to the process's end, as the program does.
    _exit(0);
}
