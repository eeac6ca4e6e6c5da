// Start-up and frame-rate figures of the editor on the sample content (run under an X server,
// e.g. xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup [runs]):
//  - time from exec of the editor to its first presented frame, beside a minimal GLX program
//    (this binary with --glx-child) that opens a window and presents one cleared frame; both are
//    timed the same way, by polling the new window's pixels for the clear colour;
//  - frames per second of the editor's own loop on the sample, with the renderer's counters.
#include "editor.h"
#include "settings.h"

#include "render/renderer.h"
#include "render/shader.h"
#include "vireo/app.h"
#include "vireo/info.h"
#include "vireo/widgets.h"

#include "bench_gl.h"
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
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

std::string SelfDir()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string s = buf;
    return s.substr(0, s.rfind('/'));
}

// The minimal GLX program: a 640x480 double-buffered window cleared to the editor's clear
// colour and presented once; then it waits to be killed.
int GlxChild()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    if (!vi)
        return 1;
    XSetWindowAttributes swa;
    memset(&swa, 0, sizeof(swa));
    swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    swa.event_mask = ExposureMask | StructureNotifyMask;
    Window w = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, 640, 480, 0, vi->depth, InputOutput, vi->visual,
                             CWColormap | CWEventMask, &swa);
    XMapWindow(dpy, w);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != MapNotify);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    glXMakeCurrent(dpy, w, ctx);
    glClearColor(0.1f, 0.1f, 0.4f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(dpy, w);
    glFinish();
    XSync(dpy, False);
    for (;;)
        pause();
}

bool IsClearColour(unsigned long p)
{
    int r = (int)((p >> 16) & 0xff), g = (int)((p >> 8) & 0xff), b = (int)(p & 0xff);
    return std::abs(r - 25) < 6 && std::abs(g - 25) < 6 && std::abs(b - 102) < 6;
}

// A small patch near the top left of the window (or of its first child, the editor's view)
// shows the clear colour: the first frame is on screen.
bool ShowsFirstFrame(Display *dpy, Window top)
{
    Window root, parent, *kids = nullptr, target = top;
    unsigned n = 0;
    if (XQueryTree(dpy, top, &root, &parent, &kids, &n))
    {
        if (n > 0)
            target = kids[0];
        XFree(kids);
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, target, &a) || a.map_state != IsViewable || a.width < 12 || a.height < 12)
        return false;
    XImage *img = XGetImage(dpy, target, 2, 2, 8, 8, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool all = true;
    for (int y = 0; y < 8 && all; y++)
        for (int x = 0; x < 8 && all; x++)
            all = IsClearColour(XGetPixel(img, x, y));
    XDestroyImage(img);
    return all;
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

// Milliseconds from fork+exec of the command to its first frame on screen, or -1.
double TimeToFirstFrame(Display *dpy, const std::string &cwd, const std::vector<std::string> &argv)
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
    double result = -1;
    while (Ms(t0, Clock::now()) < 60000)
    {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid)
        {
            pid = -1;
            break;
        }
        bool done = false;
        for (Window w : TopLevels(dpy))
            if (std::find(before.begin(), before.end(), w) == before.end() && ShowsFirstFrame(dpy, w))
                done = true;
        if (done)
        {
            result = Ms(t0, Clock::now());
            break;
        }
        usleep(1000);
    }
    if (pid > 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    XSync(dpy, False);
    return result;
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
    const QRect &viewRect = EditorViewRect();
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
    if (editor.shader && editor.shader->stats)
    {
        printf("edited shader: %d passes;", editor.shader->stats->passes);
        for (int i = 0; i < editor.shader->stats->passes && i < 16; i++)
            printf(" pass %d: %d unit(s);", i + 1, editor.shader->stats->units[i]);
        printf("\n");
    }
    fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--glx-child") == 0)
        return GlxChild();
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
    if (system(cmd.c_str()) != 0)
        return 1;
    std::string self = SelfDir();
    std::string editorBin = self + "/../editor/lacquer";
    std::string selfBin = self + "/bench_startup";

    bench::PrintLoad("bench_startup");
    fflush(stdout); // before any fork, or the children print it again
    std::vector<double> ed, gl, ratios;
    for (int i = 0; i < runs; i++)
    {
        // Interleaved, the side that goes first alternating.
        double a, b;
        if (i % 2 == 0)
            a = TimeToFirstFrame(dpy, dir, {selfBin, "--glx-child"}), b = TimeToFirstFrame(dpy, dir, {editorBin});
        else
            b = TimeToFirstFrame(dpy, dir, {editorBin}), a = TimeToFirstFrame(dpy, dir, {selfBin, "--glx-child"});
        gl.push_back(a);
        ed.push_back(b);
        if (a > 0 && b > 0)
            ratios.push_back(b / a);
    }
    double e = Median(ed), g = Median(gl);
    printf("start-up to first presented frame, median of %d runs:\n", runs);
    printf("  minimal GLX program: %8.1f ms\n", g);
    printf("  editor on the sample: %7.1f ms\n", e);
    printf("  runs (ms, minimal | editor):");
    for (size_t i = 0; i < gl.size(); i++)
        printf(" %.0f|%.0f", gl[i], ed[i]);
    printf("\n");
    bench::PrintLoad("bench_startup");
    if (e > 0 && g > 0)
        bench::Figure("startup_ratio", Median(ratios), "<=", 1.5);
    fflush(stdout);
    XCloseDisplay(dpy);

    FrameRate(dir, 3.0);
    system(("rm -rf '" + dir + "'").c_str());
    // The editor's objects and windows are left to the process's end, as the program does.
    _exit(0);
}
