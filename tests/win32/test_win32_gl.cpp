// The Windows backend's GL windows and GDI fonts as they reach the screen: text advances by the
// width table (blank glyphs included), and GL child windows appear in their top-level window.
#include <gtest/gtest.h>

#include "vireo/platform/win32/win32_internal.h"

#include <GL/gl.h>

#include <string>

namespace {

// Lets the window system deliver what creating and showing windows queued.
void Pump(int ms = 200)
{
    DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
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
    }
    EXPECT_GT(inked, 94 * 10);
    glDeleteLists(raw, 256);
    glDeleteLists(base, 256);
    plat::CloseFont(font);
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
        top.Clear(0, 0, 1);
        glDrawBuffer(GL_FRONT);
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
        child.Clear(1, 0, 0);
        plat::SwapBuffers(child.win);
        // The child's context stays current after its frame is shown.
        EXPECT_TRUE(plat::IsContextCurrent(child.ctx));

        // What the top-level shows, rows from the top.
        auto shown = [&] {
            std::vector<uint8_t> px((size_t)W * H * 4);
            plat::MakeCurrent(top.win, top.ctx);
            glReadBuffer(GL_FRONT);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            return px;
        };
        auto red = [&](const std::vector<uint8_t> &px, int x, int y) {
            const uint8_t *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
            return p[0] > 200 && p[2] < 50;
        };
        std::vector<uint8_t> px = shown();
        int wrong = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                bool inside = x >= c.redX0 && x < c.redX1 && y >= c.redY0 && y < c.redY1;
                if (red(px, x, y) != inside)
                    wrong++;
            }
        EXPECT_EQ(wrong, 0);

        // Hidden, the child's next frame is not drawn over the top-level.
        plat::UnmapNativeWindow(child.win);
        Pump(50);
        top.Clear(0, 0, 1);
        glDrawBuffer(GL_FRONT);
        glClear(GL_COLOR_BUFFER_BIT);
        glFlush();
        child.Clear(1, 0, 0);
        plat::SwapBuffers(child.win);
        px = shown();
        EXPECT_FALSE(red(px, (c.redX0 + c.redX1) / 2, (c.redY0 + c.redY1) / 2));
    }
}
