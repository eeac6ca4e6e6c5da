// Native Win32 windows: the "OpenGL" window class, creation with the pixel format, full screen
// through a display-mode change, geometry, mapping, focus and reading back what a window shows.
#include "vireo/platform/win32/win32_internal.h"

#include "vireo/log.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat {
namespace win32 {

const char kClassName[] = "OpenGL";
DisplayState g;

WindowRec *FindLive(HWND hwnd)
{
    for (NativeWindow *w = FirstLiveWindow(); w; w = w->nextLive)
        if (Rec(w)->hwnd == hwnd)
            return Rec(w);
    return nullptr;
}

void ErrorText(DWORD code, char *buf, size_t size)
{
    if (!buf || !size)
        return;
    buf[0] = 0;
    char *text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&text, 0,
                             nullptr);
    if (n && text) {
        while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' '))
            text[--n] = 0;
        snprintf(buf, size, "%s", text);
    }
    if (text)
        LocalFree(text);
    if (!buf[0])
        snprintf(buf, size, "error %lu", (unsigned long)code);
}

void CallFailedText(char *buf, size_t size)
{
    DWORD code = GetLastError();
    if (code == ERROR_SUCCESS)
        snprintf(buf, size, "the system gave no reason");
    else
        ErrorText(code, buf, size);
}

namespace {

// Registers the window class once per process; a failed registration is not retried.
bool RegisterWindowClass()
{
    if (!g.classTried) {
        g.classTried = true;
        WNDCLASSA wc;
        memset(&wc, 0, sizeof wc);
        wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hIcon = LoadIconA(nullptr, (LPCSTR)IDI_WINLOGO);
        wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
        wc.lpszClassName = kClassName;
        g.classReady = RegisterClassA(&wc) != 0;
        if (!g.classReady)
            QError("Can't register window class");
    }
    return g.classReady;
}

// Switches the display to width x height x bits for a full-screen window.
bool SwitchMode(int width, int height, int bits)
{
    DEVMODEA dm;
    memset(&dm, 0, sizeof dm);
    dm.dmSize = sizeof dm;
    dm.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    dm.dmPelsWidth = (DWORD)width;
    dm.dmPelsHeight = (DWORD)height;
    dm.dmBitsPerPel = (DWORD)bits;
    return ChangeDisplaySettingsA(&dm, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
}

void RestoreMode(WindowRec *w)
{
    if (w->modeChanged) {
        w->modeChanged = false;
        ChangeDisplaySettingsA(nullptr, 0);
    }
}

// Chooses and sets the pixel format: RGBA, double-buffered, 24 colour, 24 depth and 8 stencil
// bits, with an accumulation buffer when asked. False after reporting the failure.
bool SetupPixelFormat(WindowRec *w, bool accum)
{
    PIXELFORMATDESCRIPTOR pfd;
    memset(&pfd, 0, sizeof pfd);
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 24;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    if (accum) {
        pfd.cAccumBits = 24;
        pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = 8;
    }
    pfd.iLayerType = PFD_MAIN_PLANE;
    int format = ChoosePixelFormat(w->dc, &pfd);
    if (!format) {
        QError("(QXWindow) ChoosePixelFormat() failed");
        return false;
    }
    PIXELFORMATDESCRIPTOR got;
    memset(&got, 0, sizeof got);
    DescribePixelFormat(w->dc, format, sizeof got, &got);
    QLog(LOG_INFO, "Pixfmt %d: %d color bits, %d depthbuffer bits, %d stencil bits.", format, got.cColorBits,
         got.cDepthBits, got.cStencilBits);
    // Said once a run: every dialog makes a window of its own.
    static bool saidSoftware = false;
    if (!saidSoftware && (got.dwFlags & PFD_GENERIC_FORMAT) && !(got.dwFlags & PFD_GENERIC_ACCELERATED)) {
        saidSoftware = true;
        QWarn("Pixel format (%d) uses software rendering; may be slow!", format);
    }
    if (!SetPixelFormat(w->dc, format, &pfd)) {
        QError("(QXWindow) SetPixelFormat() failed");
        return false;
    }
    w->pixelFormat = format;
    return true;
}

} // namespace

namespace {

// Whether this desktop lets the process make windows at all: a hidden window is made and
// destroyed. A desktop without a display driver refuses every window without a reason (under
// Wine: a desktop first started by a program run without an X display, which every program of
// that Wine session then shares); one clear message here replaces a failure of every window.
bool DesktopTakesWindows()
{
    SetLastError(ERROR_SUCCESS);
    HWND probe = CreateWindowExA(0, kClassName, "Vireo", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    if (probe) {
        DestroyWindow(probe);
        return true;
    }
    char text[256];
    CallFailedText(text, sizeof text);
    QError("QXWindow: this desktop refuses windows (%s); under Wine, its session was started "
           "without an X display: end it (wineserver -k) and start again",
           text);
    return false;
}

} // namespace

// There is no display connection on Windows: the desktop is always there, if it takes windows.
// The calls keep the shared contract (open, closed, a name for messages).
bool OpenDisplay(const char *)
{
    if (g.displayOpen)
        return true;
    // The desktop does not change while the process runs: its refusal is reported once.
    if (g.desktopRefused || !RegisterWindowClass())
        return false;
    if (!DesktopTakesWindows()) {
        g.desktopRefused = true;
        return false;
    }
    g.displayOpen = true;
    return true;
}

void CloseDisplay()
{
    if (!g.displayOpen)
        return;
    // Windows still alive belong to their owners, who delete the records later.
    for (NativeWindow *w = FirstLiveWindow(); w; w = w->nextLive)
        RestoreMode(Rec(w));
    if (wglGetCurrentContext())
        wglMakeCurrent(nullptr, nullptr);
    g.displayOpen = false;
}

bool IsDisplayOpen()
{
    return g.displayOpen;
}

const char *DisplayName(const char *name)
{
    return name ? name : "";
}

const char *DisplayVariable()
{
    return nullptr;
}

bool ScreenWorkArea(int &x, int &y, int &width, int &height)
{
    // The primary monitor without the task bar and the desktop's tool bars.
    RECT r;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0) || r.right <= r.left || r.bottom <= r.top)
        return false;
    x = r.left;
    y = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
}

NativeWindow *CreateNativeWindow(const NativeWindowDesc &d)
{
    if (!RegisterWindowClass())
        return nullptr;
    WindowRec *w = new WindowRec;
    w->parent = d.parent && Rec(d.parent)->hwnd ? d.parent : nullptr;
    w->x = d.x;
    w->y = d.y;
    w->width = d.width > 0 ? d.width : 1;
    w->height = d.height > 0 ? d.height : 1;
    w->fullScreen = !w->parent && d.fullScreen;

    // The outer rectangle is grown by exactly the frame the styles add, so the client area is the
    // requested size (an estimate from system metrics would be off for other frame styles).
    RECT r = {0, 0, w->width, w->height};
    DWORD style, exStyle;
    int x = d.x, y = d.y;
    HWND parentHwnd = nullptr;
    if (w->parent) {
        // No WS_CLIPCHILDREN here: some window systems then clip what GL presents into the
        // top-level window by the top-level's own GL surface, and the picture never shows.
        style = WS_CHILD | WS_CLIPSIBLINGS;
        exStyle = 0;
        parentHwnd = Rec(w->parent)->hwnd;
    } else if (w->fullScreen) {
        if (SwitchMode(d.fsWidth, d.fsHeight, d.fsBits))
            w->modeChanged = true;
        else
            QWarn("QXWindow: Can't set fullscreen mode %dx%dx%d", d.fsWidth, d.fsHeight, d.fsBits);
        ShowCursor(TRUE);
        style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_APPWINDOW;
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
        x = 0;
        y = 0;
    } else {
        // GL windows clip their children and siblings, so a parent's drawing never covers a
        // child's GL picture.
        style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        exStyle = WS_EX_APPWINDOW | WS_EX_WINDOWEDGE;
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    }

    // A failure need not set the error code: a stale one would name another call's problem.
    SetLastError(ERROR_SUCCESS);
    w->hwnd = CreateWindowExA(exStyle, kClassName, "Vireo", style, x, y, r.right - r.left, r.bottom - r.top,
                              parentHwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w->hwnd) {
        char text[256];
        CallFailedText(text, sizeof text);
        QError("QXWindow: can't create the native window (%s)", text);
        RestoreMode(w);
        delete w;
        return nullptr;
    }
    w->dc = GetDC(w->hwnd);
    if (!w->dc || !SetupPixelFormat(w, d.accum)) {
        if (w->dc)
            ReleaseDC(w->hwnd, w->dc);
        DestroyWindow(w->hwnd);
        RestoreMode(w);
        delete w;
        return nullptr;
    }
    AddLiveWindow(w);
    // Every window takes dropped files, so that a drop reaches the window under the pointer.
    DragAcceptFiles(w->hwnd, TRUE);

    ShowWindow(w->hwnd, SW_SHOW);
    BringWindowToTop(w->hwnd);
    SetFocus(w->hwnd);
    // The class's own device context was taken while the window was hidden; a GDI query brings
    // its visible region up to date, so that what GL presents through it is not clipped away.
    RECT clip;
    GetClipBox(w->dc, &clip);
    return w;
}

void DestroyNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (!w)
        return;
    // Children go with their parent's window; forget their handles so nothing uses them.
    RemoveLiveWindow(w, [](NativeWindow *c) {
        Rec(c)->hwnd = nullptr;
        Rec(c)->dc = nullptr;
    });
    if (w->context)
        w->context->window = nullptr;
    if (w->hwnd) {
        if (w->dc)
            ReleaseDC(w->hwnd, w->dc);
        DestroyWindow(w->hwnd);
    }
    RestoreMode(w);
    delete w;
}

uintptr_t NativeHandle(const NativeWindow *w)
{
    return w ? (uintptr_t)Rec(w)->hwnd : 0;
}

int NativeConfigId(const NativeWindow *w)
{
    return w ? Rec(w)->pixelFormat : 0;
}

bool NativeWindowStartsBlack(const NativeWindow *)
{
    return false;
}

void MoveNativeWindow(NativeWindow *nw, int x, int y)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->hwnd)
        return;
    SetWindowPos(w->hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    w->x = x;
    w->y = y;
}

void ResizeNativeWindow(NativeWindow *nw, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->hwnd || width <= 0 || height <= 0)
        return;
    // The size given is the client area's; the frame is added as at creation.
    RECT r = {0, 0, width, height};
    if (!w->parent)
        AdjustWindowRectEx(&r, (DWORD)GetWindowLongPtrA(w->hwnd, GWL_STYLE), FALSE,
                           (DWORD)GetWindowLongPtrA(w->hwnd, GWL_EXSTYLE));
    SetWindowPos(w->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    w->width = width;
    w->height = height;
}

void SetNativeTitle(NativeWindow *nw, const char *title)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->hwnd || w->parent || !title)
        return;
    // The title is UTF-8; the wide window text shows any character the font has.
    int n = MultiByteToWideChar(CP_UTF8, 0, title, -1, nullptr, 0);
    if (n <= 0)
        return;
    std::wstring wide((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, title, -1, &wide[0], n);
    SetWindowTextW(w->hwnd, wide.c_str());
}

void SetNativeMinimumSize(NativeWindow *nw, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->hwnd || w->parent || width <= 0 || height <= 0)
        return;
    // The window procedure answers WM_GETMINMAXINFO with it, frame added.
    w->minWidth = width;
    w->minHeight = height;
}

void MapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (w && w->hwnd)
        ShowWindow(w->hwnd, SW_SHOW);
}

void UnmapNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (w && w->hwnd)
        ShowWindow(w->hwnd, SW_HIDE);
}

void FocusNativeWindow(NativeWindow *nw)
{
    WindowRec *w = Rec(nw);
    if (w && w->hwnd && IsWindowVisible(w->hwnd))
        SetFocus(w->hwnd);
}

namespace {

// Puts a picture of one window's client area (4 bytes a pixel, rows top-down or bottom-up,
// RGBA or BGRA) into the result (rows bottom-up, RGBA) with its top left corner at (ox, oy).
void Place(const uint8_t *src, int cw, int ch, bool srcBottomUp, bool bgr, int ox, int oy, uint8_t *rgba, int width,
           int height)
{
    for (int y = 0; y < ch; y++) {
        int py = height - 1 - (oy + y); // the bitmap's rows are bottom-up
        if (py < 0 || py >= height)
            continue;
        const uint8_t *row = src + (size_t)(srcBottomUp ? ch - 1 - y : y) * (size_t)cw * 4;
        for (int x = 0; x < cw; x++) {
            int px = ox + x;
            if (px < 0 || px >= width)
                continue;
            uint8_t *d = rgba + ((size_t)py * (size_t)width + (size_t)px) * 4;
            const uint8_t *p = row + (size_t)x * 4;
            d[0] = bgr ? p[2] : p[0];
            d[1] = p[1];
            d[2] = bgr ? p[0] : p[2];
            d[3] = 255;
        }
    }
}

// What the window system shows of a window's client area, through GDI.
bool ReadShown(WindowRec *w, int ox, int oy, uint8_t *rgba, int width, int height)
{
    RECT cr;
    if (!GetClientRect(w->hwnd, &cr) || cr.right <= 0 || cr.bottom <= 0)
        return false;
    int cw = cr.right, ch = cr.bottom;
    HDC mem = CreateCompatibleDC(w->dc);
    if (!mem)
        return false;
    BITMAPINFO bi;
    memset(&bi, 0, sizeof bi);
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cw;
    bi.bmiHeader.biHeight = -ch; // top-down rows
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (dib && bits) {
        HGDIOBJ old = SelectObject(mem, dib);
        ok = BitBlt(mem, 0, 0, cw, ch, w->dc, 0, 0, SRCCOPY) != 0;
        GdiFlush();
        if (ok)
            Place((const uint8_t *)bits, cw, ch, false, true, ox, oy, rgba, width, height);
        SelectObject(mem, old);
    }
    if (dib)
        DeleteObject(dib);
    DeleteDC(mem);
    return ok;
}

// The last finished frame of a GL child window, read through its own context: its back buffer
// when it swaps, else its front buffer, where it draws.
// (A window system that composes GL child windows itself need not show them in what GDI reads
// from their top-level.)
bool ReadFrame(WindowRec *w, int ox, int oy, uint8_t *rgba, int width, int height, std::vector<uint8_t> &tmp)
{
    if (!w->dc || !w->context || !w->context->rc)
        return false;
    RECT cr;
    if (!GetClientRect(w->hwnd, &cr) || cr.right <= 0 || cr.bottom <= 0)
        return false;
    int cw = cr.right, ch = cr.bottom;
    if (!wglMakeCurrent(w->dc, w->context->rc))
        return false;
    tmp.assign((size_t)cw * (size_t)ch * 4, 0);
    ReadBufferPixels(w->swaps ? GL_BACK : GL_FRONT, 0, 0, cw, ch, GL_RGBA, tmp.data());
    Place(tmp.data(), cw, ch, true, false, ox, oy, rgba, width, height);
    return true;
}

// The visible child windows of a window, from the bottom of the z-order to the top, each with
// its own children after it.
void ReadChildren(WindowRec *w, HWND root, uint8_t *rgba, int width, int height, std::vector<uint8_t> &tmp)
{
    std::vector<HWND> kids;
    for (HWND c = GetWindow(w->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        kids.push_back(c);
    for (size_t i = kids.size(); i-- > 0;) {
        WindowRec *k = FindLive(kids[i]);
        if (!k || !IsWindowVisible(k->hwnd))
            continue;
        POINT p = {0, 0};
        MapWindowPoints(k->hwnd, root, &p, 1);
        ReadFrame(k, p.x, p.y, rgba, width, height, tmp);
        ReadChildren(k, root, rgba, width, height, tmp);
    }
}

} // namespace

bool GrabNativeWindow(NativeWindow *nw, uint8_t *rgba, int width, int height)
{
    WindowRec *w = Rec(nw);
    if (!w || !w->hwnd || !w->dc || !rgba || width <= 0 || height <= 0 || !IsWindowVisible(w->hwnd))
        return false;
    memset(rgba, 0, (size_t)width * (size_t)height * 4);
    if (!ReadShown(w, 0, 0, rgba, width, height))
        return false;
    // Child GL windows are read through their contexts; the context that was current is put
    // back afterwards.
    HGLRC oldRc = wglGetCurrentContext();
    HDC oldDc = wglGetCurrentDC();
    std::vector<uint8_t> tmp;
    ReadChildren(w, w->hwnd, rgba, width, height, tmp);
    if (oldRc)
        wglMakeCurrent(oldDc, oldRc);
    else
        wglMakeCurrent(nullptr, nullptr);
    return true;
}

} // namespace win32
} // namespace plat
