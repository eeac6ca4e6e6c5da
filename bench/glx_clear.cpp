// The reference of bench_startup: a bare GLX program, linked with Xlib and GL only, that opens a
// double-buffered window of the given size, clears it to the editor's clear colour, presents that
// one frame and then waits to be killed.
//   bench_glx_clear [width height]
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    int width = argc > 2 ? atoi(argv[1]) : 640;
    int height = argc > 2 ? atoi(argv[2]) : 480;
    if (width < 16 || height < 16 || width > 8192 || height > 8192)
        return 2;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    int attrs[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24, None};
    XVisualInfo *vi = glXChooseVisual(dpy, DefaultScreen(dpy), attrs);
    if (!vi)
        return 1;
    XSetWindowAttributes swa;
    memset(&swa, 0, sizeof(swa));
    swa.colormap = XCreateColormap(dpy, RootWindow(dpy, vi->screen), vi->visual, AllocNone);
    swa.event_mask = ExposureMask | StructureNotifyMask;
    Window w = XCreateWindow(dpy, RootWindow(dpy, vi->screen), 0, 0, (unsigned)width, (unsigned)height, 0, vi->depth,
                             InputOutput, vi->visual, CWColormap | CWEventMask, &swa);
    XMapWindow(dpy, w);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != MapNotify);
    GLXContext ctx = glXCreateContext(dpy, vi, nullptr, True);
    if (!ctx || !glXMakeCurrent(dpy, w, ctx))
        return 1;
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.4f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glXSwapBuffers(dpy, w);
    glFinish();
    XSync(dpy, False);
    for (;;)
        pause();
}
