// Showing GL child windows through their top-level window. The Windows API emulation on X11
// renders a GL child window into an off-screen surface and copies it to a place that its
// top-level's own GL surface covers (or, with WS_CLIPCHILDREN, leaves as an unpainted hole), so
// the child's picture never reaches the screen although its buffers hold it. There, each frame a
// child finishes is also drawn into the top-level's front buffer at the child's place, through
// a context of the top-level's own that keeps GL's default state.
#include "vireo/platform/win32/win32_internal.h"

#include "vireo/log.h"

#include <GL/gl.h>

namespace plat {
namespace win32 {

bool PresentChildrenThroughTop()
{
    static int state = -1;
    if (state < 0) {
        // The emulation identifies itself through an export of its system library.
        HMODULE nt = GetModuleHandleA("ntdll.dll");
        state = nt && ::GetProcAddress(nt, "wine_get_version") ? 1 : 0;
    }
    return state == 1;
}

namespace {

// The part of a child's client area that its ancestors' client areas leave visible, in the
// top-level's client coordinates. False when nothing of it is visible.
bool VisiblePart(HWND child, HWND top, RECT *out)
{
    RECT r;
    if (!GetClientRect(child, &r))
        return false;
    MapWindowPoints(child, top, (POINT *)&r, 2);
    for (HWND a = GetParent(child); a; a = a == top ? nullptr : GetParent(a)) {
        RECT c;
        if (!GetClientRect(a, &c))
            return false;
        MapWindowPoints(a, top, (POINT *)&c, 2);
        if (!IntersectRect(&r, &r, &c))
            return false;
    }
    *out = r;
    return r.right > r.left && r.bottom > r.top;
}

// Reads rows [y, y + h) and columns [x, x + w) of the current context's back buffer (GL's
// bottom-up rows) into frame.
void ReadBack(int x, int y, int w, int h, std::vector<uint8_t> &frame)
{
    frame.resize((size_t)w * (size_t)h * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    GLint oldRead = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &oldRead);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glReadBuffer((GLenum)oldRead);
    glPopClientAttrib();
}

// Draws frame (w x h, bottom-up) into the current context's front buffer with its bottom left
// corner at (x, y) of a window of the given client size. The presenting context is used for
// nothing else, so its state is set here every time and never needs restoring.
void DrawFront(int x, int y, int w, int h, int clientW, int clientH, const std::vector<uint8_t> &frame)
{
    glViewport(0, 0, clientW, clientH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, clientW, 0, clientH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDrawBuffer(GL_FRONT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    glFlush();
}

} // namespace

void PresentChildFrame(NativeWindow *w)
{
    if (!w || !w->parent || !w->hwnd || !w->dc || !IsWindowVisible(w->hwnd))
        return;
    HGLRC childRc = wglGetCurrentContext();
    if (!childRc || wglGetCurrentDC() != w->dc)
        return;
    HWND topHwnd = GetAncestor(w->hwnd, GA_ROOT);
    NativeWindow *top = FindLive(topHwnd);
    if (!top || top == w || !top->dc || !top->pixelFormat || top->presenterFailed)
        return;
    RECT vis, topClient, child;
    if (!VisiblePart(w->hwnd, topHwnd, &vis) || !GetClientRect(topHwnd, &topClient) ||
        !GetClientRect(w->hwnd, &child))
        return;
    POINT origin = {0, 0};
    MapWindowPoints(w->hwnd, topHwnd, &origin, 1);
    int vw = vis.right - vis.left, vh = vis.bottom - vis.top;
    // The child's rows and the top-level's rows are both counted from the bottom in GL.
    int readX = vis.left - origin.x;
    int readY = child.bottom - (vis.bottom - origin.y);
    ReadBack(readX, readY, vw, vh, w->frame);

    if (!top->presenter) {
        top->presenter = wglCreateContext(top->dc);
        if (!top->presenter) {
            top->presenterFailed = true;
            QWarn("QXWindow: can't make a context to show child windows in (error %lu)",
                  (unsigned long)GetLastError());
            return;
        }
    }
    if (wglMakeCurrent(top->dc, top->presenter))
        DrawFront(vis.left, topClient.bottom - vis.bottom, vw, vh, topClient.right, topClient.bottom, w->frame);
    wglMakeCurrent(w->dc, childRc);
}

void ReleasePresenter(NativeWindow *w)
{
    if (!w || !w->presenter)
        return;
    if (wglGetCurrentContext() == w->presenter)
        wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(w->presenter);
    w->presenter = nullptr;
}

} // namespace win32
} // namespace plat
