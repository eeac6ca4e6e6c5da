// Showing GL child windows where the window system does not. The Windows API emulation on X11
// renders a GL child window into an off-screen surface and never shows the result: its
// top-level's GL surface leaves a hole where the child is (the top-level clips its children)
// and nothing fills it. There, the backend fills it: every frame a child finishes (its back
// buffer at a swap, or its front buffer after it drew into that) is read through the child's
// context and drawn with GDI into the top-level at the child's place, cut to what of the child
// is visible (its ancestors' client areas, less the sibling windows above it).
#include "vireo/platform/win32/win32_internal.h"

#include <GL/gl.h>

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace plat {
namespace win32 {

bool PresentChildrenThroughTop()
{
    if (g.childrenThroughTop < 0) {
        // The emulation identifies itself through an export of its system library.
        HMODULE nt = GetModuleHandleA("ntdll.dll");
        g.childrenThroughTop = nt && ::GetProcAddress(nt, "wine_get_version") ? 1 : 0;
    }
    return g.childrenThroughTop == 1;
}

namespace {

// A front-buffer child whose context stays bound may draw without being bound again; it is
// shown again after messages were handled, or at the latest after this long.
const DWORD kFrontRefreshMs = 250;
// A front-buffer child is not read more often than this, however fast it is bound.
const DWORD kFrontMinGapMs = 15;

// Rectangle r, given in from's client coordinates (the screen's when from is null), in the
// top-level's client coordinates.
RECT ToTop(RECT r, HWND from, HWND top)
{
    MapWindowPoints(from, top, (POINT *)&r, 2);
    return r;
}

// What of a child's client area is visible, in the top-level's client coordinates: cut to each
// ancestor's client area, less every visible window above it or above one of its ancestors
// among their siblings. Null when nothing is visible.
HRGN VisibleRegion(HWND child, HWND top)
{
    RECT r;
    if (!GetClientRect(child, &r))
        return nullptr;
    r = ToTop(r, child, top);
    HRGN rgn = CreateRectRgnIndirect(&r);
    if (!rgn)
        return nullptr;
    for (HWND h = child; h && h != top; h = GetParent(h)) {
        HWND parent = GetParent(h);
        RECT pc;
        if (!parent || !GetClientRect(parent, &pc)) {
            DeleteObject(rgn);
            return nullptr;
        }
        pc = ToTop(pc, parent, top);
        HRGN clip = CreateRectRgnIndirect(&pc);
        CombineRgn(rgn, rgn, clip, RGN_AND);
        DeleteObject(clip);
        for (HWND s = GetWindow(h, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV)) {
            RECT sr;
            if (!IsWindowVisible(s) || !GetWindowRect(s, &sr))
                continue;
            sr = ToTop(sr, nullptr, top);
            HRGN above = CreateRectRgnIndirect(&sr);
            CombineRgn(rgn, rgn, above, RGN_DIFF);
            DeleteObject(above);
        }
    }
    RECT box;
    if (GetRgnBox(rgn, &box) == NULLREGION) {
        DeleteObject(rgn);
        return nullptr;
    }
    return rgn;
}

// Reads the given buffer of a child (whose context is current) and draws it into its top-level.
void Present(WindowRec *w, GLenum buffer)
{
    HWND top = GetAncestor(w->hwnd, GA_ROOT);
    if (!top || top == w->hwnd)
        return;
    HRGN rgn = VisibleRegion(w->hwnd, top);
    if (!rgn)
        return;
    RECT box, child;
    GetRgnBox(rgn, &box);
    GetClientRect(w->hwnd, &child);
    POINT origin = {0, 0};
    MapWindowPoints(w->hwnd, top, &origin, 1);
    int bw = box.right - box.left, bh = box.bottom - box.top;
    // GL counts the child's rows from the bottom; the bounding box lies inside the child.
    int readX = box.left - origin.x;
    int readY = child.bottom - (box.bottom - origin.y);

    // BGRA rows from the bottom up are a bottom-up 32-bit device-independent bitmap.
    w->frame.resize((size_t)bw * (size_t)bh * 4);
    ReadBufferPixels(buffer, readX, readY, bw, bh, GL_BGRA_EXT, w->frame.data());

    BITMAPINFO bi;
    ZeroMemory(&bi, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bw;
    bi.bmiHeader.biHeight = bh;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    // A device context of the top-level that does not leave out its children's areas, clipped
    // to what of this child shows.
    HDC dc = GetDCEx(top, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    if (dc) {
        SelectClipRgn(dc, rgn);
        SetDIBitsToDevice(dc, box.left, box.top, (DWORD)bw, (DWORD)bh, 0, 0, 0, (UINT)bh, w->frame.data(), &bi,
                          DIB_RGB_COLORS);
        GdiFlush();
        ReleaseDC(top, dc);
    }
    DeleteObject(rgn);
    w->lastPresent = GetTickCount();
}

} // namespace

void PresentChildFrame(WindowRec *w)
{
    if (!w || !w->parent || !w->hwnd || !w->dc || !IsWindowVisible(w->hwnd))
        return;
    if (!wglGetCurrentContext() || wglGetCurrentDC() != w->dc)
        return;
    Present(w, GL_BACK);
}

void PresentFrontChildren()
{
    bool handled = g.messagesHandled;
    g.messagesHandled = false;
    DWORD now = GetTickCount();
    HGLRC oldRc = wglGetCurrentContext();
    HDC oldDc = wglGetCurrentDC();
    bool switched = false;
    for (NativeWindow *nw = FirstLiveWindow(); nw; nw = nw->nextLive) {
        WindowRec *w = Rec(nw);
        if (!w->parent || w->swaps || !w->hwnd || !w->dc || !w->context || !w->context->rc ||
            !IsWindowVisible(w->hwnd))
            continue;
        bool bound = oldRc == w->context->rc && oldDc == w->dc;
        DWORD since = now - w->lastPresent;
        bool due = w->drawn || (bound && (handled || since >= kFrontRefreshMs));
        if (!due || since < kFrontMinGapMs)
            continue; // a child drawn too recently stays marked and is shown on a later call
        if (!bound) {
            if (!wglMakeCurrent(w->dc, w->context->rc))
                continue;
            switched = true;
        }
        Present(w, GL_FRONT);
        w->drawn = false;
    }
    if (switched)
        wglMakeCurrent(oldDc, oldRc);
}

void ReadBufferPixels(unsigned buffer, int x, int y, int width, int height, unsigned format, void *out)
{
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    GLint oldRead = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &oldRead);
    glReadBuffer(buffer);
    glReadPixels(x, y, width, height, format, GL_UNSIGNED_BYTE, out);
    glReadBuffer((GLenum)oldRead);
    glPopClientAttrib();
}

void NoteMessagesHandled()
{
    g.messagesHandled = true;
}

} // namespace win32
} // namespace plat
