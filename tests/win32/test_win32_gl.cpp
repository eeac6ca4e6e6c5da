// The Windows backend's GL windows and GDI fonts as they reach the screen: text advances by the
// width table (blank glyphs included), and GL child windows appear in their top-level window.
#include <gtest/gtest.h>

#include "vireo/platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the backend's message loop for a while, as the application does between frames.
void Pump(int ms = 200)
{
    DWORD start = GetTickCount();
    do {
        plat::PumpEvents();
        Sleep(10);
    } while (GetTickCount() - start < (DWORD)ms);
}

struct GLWindow
{
    plat::NativeWindow *win = nullptr;
    plat::GLContext *ctx = nullptr;

    bool Open(plat::NativeWindow *parent, int x, int y, int w, int h, plat::GLContext *share = nullptr)
    {
        plat::NativeWindowDesc d;
        d.parent = parent;
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        win = plat::CreateNativeWindow(d);
        ctx = win ? plat::CreateGLContext(win, share) : nullptr;
        return ctx != nullptr;
    }
    ~GLWindow()
    {
        plat::DestroyGLContext(ctx);
        plat::DestroyNativeWindow(win);
    }
    void Clear(float r, float g, float b)
    {
        plat::MakeCurrent(win, ctx);
        glClearColor(r, g, b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// An orthographic projection with one unit a pixel, so raster positions are window pixels.
void PixelProjection(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

// A string drawn through the font's lists moves the raster position by the sum of its widths,
// so a space takes room on screen as it does when the string is measured.
TEST(Win32GL, TextAdvancesByTheWidthTableBlanksIncluded)
{
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    GLWindow w;
    if (!w.Open(nullptr, 0, 0, 400, 100))
        GTEST_SKIP() << "no GL window here";
    ASSERT_TRUE(plat::MakeCurrent(w.win, w.ctx));
    char err[256];
    plat::Font *font = plat::OpenFont("Arial", 16, 700, err, sizeof err);
    ASSERT_NE(font, nullptr) << err;
    GLuint base = glGenLists(256);
    ASSERT_NE(base, 0u);
    ASSERT_TRUE(plat::BuildFontBitmapLists(font, 32, 96, base + 32, err, sizeof err)) << err;
    int space = 0;
    ASSERT_TRUE(plat::GetCharWidth(font, ' ', &space));
    EXPECT_GT(space, 0);

    PixelProjection(400, 100);
    glListBase(base);
    auto advance = [](const std::string &s) {
        glRasterPos2i(0, 50);
        glCallLists((GLsizei)s.size(), GL_UNSIGNED_BYTE, s.data());
        GLfloat pos[4] = {0, 0, 0, 0};
        glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
        return (int)(pos[0] + 0.5f);
    };
    // Each glyph alone, then whole strings, where rounding errors would add up.
    for (int ch = 32; ch < 127; ch++) {
        int cw = -1;
        ASSERT_TRUE(plat::GetCharWidth(font, ch, &cw));
        EXPECT_EQ(advance(std::string(1, (char)ch)), cw) << "'" << (char)ch << "'";
    }
    for (const char *s : {"Load shader", "  a  b  ", "No blend func"}) {
        int measured = 0;
        for (const char *p = s; *p; p++) {
            int cw = 0;
            plat::GetCharWidth(font, (unsigned char)*p, &cw);
            measured += cw;
        }
        EXPECT_EQ(advance(s), measured) << s;
    }
    EXPECT_EQ(advance("a b"), advance("ab") + space);

    // Rebuilt glyphs draw the same ink as the system's lists, in the same place.
    GLuint raw = glGenLists(256);
    ASSERT_NE(raw, 0u);
    HDC dc = wglGetCurrentDC();
    HGDIOBJ old = SelectObject(dc, CreateFontA(16, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial"));
    ASSERT_TRUE(wglUseFontBitmapsA(dc, 32, 96, raw + 32));
    DeleteObject(SelectObject(dc, old));
    auto ink = [](GLuint list) {
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor3f(1, 1, 1);
        glRasterPos2i(20, 40);
        glCallList(list);
        std::vector<uint8_t> px(48 * 48);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 20, 48, 48, GL_RED, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    int inked = 0;
    for (int ch = 33; ch < 127; ch++) {
        std::vector<uint8_t> ours = ink(base + ch);
        EXPECT_TRUE(ours == ink(raw + ch)) << "'" << (char)ch << "'";
        for (uint8_t v : ours)
            inked += v > 128;
        // The glyph without GL (the font's glyph texture is made of these) has the same ink in
        // the same place, and moves the pen as far.
        plat::GlyphBitmap g;
        ASSERT_TRUE(plat::RasterizeGlyph(font, ch, &g)) << "'" << (char)ch << "'";
        int cw = 0;
        plat::GetCharWidth(font, ch, &cw);
        EXPECT_EQ(g.advance, cw) << "'" << (char)ch << "'";
        std::vector<uint8_t> masked(48 * 48, 0);
        for (int y = 0; y < g.height; y++)
            for (int x = 0; x < g.width; x++) {
                const int col = 20 + g.left + x, row = 40 + g.top - 1 - y - 20;
                if (g.mask[(size_t)y * g.width + x] && col >= 0 && col < 48 && row >= 0 && row < 48)
                    masked[(size_t)row * 48 + col] = 255;
            }
        std::vector<uint8_t> drawn(ours.size());
        for (size_t i = 0; i < ours.size(); i++)
            drawn[i] = ours[i] > 128 ? 255 : 0;
        EXPECT_TRUE(drawn == masked) << "'" << (char)ch << "'";
    }
    EXPECT_GT(inked, 94 * 10);
    plat::GlyphBitmap blank;
    ASSERT_TRUE(plat::RasterizeGlyph(font, ' ', &blank));
    EXPECT_EQ(blank.width, 0);
    EXPECT_EQ(blank.advance, space);
    glDeleteLists(raw, 256);
    glDeleteLists(base, 256);
    plat::CloseFont(font);
}

// What the screen shows of a top-level window's client area: (x, y) from its top left corner.
struct Screen
{
    int w = 0, h = 0;
    std::vector<uint8_t> bgra;

    static Screen Of(plat::NativeWindow *top)
    {
        Screen s;
        RECT r;
        GetClientRect(plat::win32::Rec(top)->hwnd, &r);
        POINT o = {0, 0};
        ClientToScreen(plat::win32::Rec(top)->hwnd, &o);
        s.w = r.right;
        s.h = r.bottom;
        s.bgra.assign((size_t)s.w * s.h * 4, 0);
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        BITMAPINFO bi;
        ZeroMemory(&bi, sizeof bi);
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = s.w;
        bi.bmiHeader.biHeight = -s.h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, s.w, s.h, screen, o.x, o.y, SRCCOPY);
        GdiFlush();
        memcpy(s.bgra.data(), bits, s.bgra.size());
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return s;
    }
    bool Red(int x, int y) const { const uint8_t *p = &bgra[((size_t)y * w + x) * 4]; return p[2] > 200 && p[1] < 50 && p[0] < 50; }
    bool Green(int x, int y) const { const uint8_t *p = &bgra[((size_t)y * w + x) * 4]; return p[1] > 200 && p[2] < 50 && p[0] < 50; }
};

// Draws the top-level's own picture: blue in its front buffer, as the panels are drawn.
void PaintTop(GLWindow &top)
{
    top.Clear(0, 0, 1);
    glDrawBuffer(GL_FRONT);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
}

// A GL child's swapped frame shows in its top-level window at the child's place, cut to the
// top-level's client area; a hidden child shows nothing.
TEST(Win32GL, ChildFramesShowInTheirTopLevel)
{
    if (!plat::win32::PresentChildrenThroughTop())
        GTEST_SKIP() << "the window system shows GL children itself";
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    const int W = 200, H = 150;
    struct Case
    {
        int x, y;          // the child's place (80 x 60) in the top-level
        int redX0, redX1;  // the columns of the top-level it covers
        int redY0, redY1;  // its rows, counted from the top
    } cases[] = {
        {40, 30, 40, 120, 30, 90},     // wholly inside
        {-20, 30, 0, 60, 30, 90},      // cut on the left
        {150, 110, 150, 200, 110, 150} // cut on the right and at the bottom
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        GLWindow top;
        if (!top.Open(nullptr, 0, 0, W, H))
            GTEST_SKIP() << "no GL window here";
        GLWindow child;
        ASSERT_TRUE(child.Open(top.win, c.x, c.y, 80, 60, top.ctx));
        Pump();
        PaintTop(top);
        child.Clear(1, 0, 0);
        plat::SwapBuffers(child.win);
        // The child's context stays current after its frame is shown.
        EXPECT_TRUE(plat::IsContextCurrent(child.ctx));
        Pump(100);

        Screen s = Screen::Of(top.win);
        ASSERT_EQ(s.w, W);
        ASSERT_EQ(s.h, H);
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool inside = x >= c.redX0 && x < c.redX1 && y >= c.redY0 && y < c.redY1;
                if (s.Red(x, y) != inside)
                    wrong++;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A child that draws into its front buffer shows once messages are handled; a sibling above a
// swapping child is not painted over by the swaps, and once hidden it is.
TEST(Win32GL, SiblingsAboveAreLeftOut)
{
    if (!plat::win32::PresentChildrenThroughTop())
        GTEST_SKIP() << "the window system shows GL children itself";
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    GLWindow top;
    if (!top.Open(nullptr, 0, 0, 200, 150))
        GTEST_SKIP() << "no GL window here";
    GLWindow view, dialog;
    ASSERT_TRUE(view.Open(top.win, 10, 10, 120, 80, top.ctx));
    ASSERT_TRUE(dialog.Open(top.win, 60, 50, 100, 60, top.ctx)); // made later: above the view
    Pump();
    PaintTop(top);
    dialog.Clear(0, 0, 0);
    glDrawBuffer(GL_FRONT);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
    Pump(100);
    view.Clear(1, 0, 0);
    plat::SwapBuffers(view.win);
    Pump(100);
    Screen s = Screen::Of(top.win);
    EXPECT_TRUE(s.Red(20, 20));      // the view alone
    EXPECT_TRUE(s.Green(100, 70));   // where the dialog covers the view
    EXPECT_TRUE(s.Green(150, 100));  // the dialog alone
    EXPECT_FALSE(s.Red(180, 140));   // neither

    plat::UnmapNativeWindow(dialog.win);
    Pump(100);
    view.Clear(1, 0, 0);
    plat::SwapBuffers(view.win);
    Pump(100);
    s = Screen::Of(top.win);
    EXPECT_TRUE(s.Red(100, 70));
}
