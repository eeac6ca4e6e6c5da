// A native window with its GL context for the texture, font and canvas tests: one per test
// binary, cleared and set up pixel-exact in 2D before each test. Pixels are read back from the
// back buffer the tests draw into.
#ifndef TESTS_DISPLAY_DRAWING_WINDOW_H
#define TESTS_DISPLAY_DRAWING_WINDOW_H

#include "vireo/gl.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testfs.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"

class DrawingWindowTest : public ::testing::Test
{
protected:
    static const int W = 160;
    static const int H = 120;

    static void SetUpTestSuite()
    {
        if (!plat::IsDisplayOpen())
            plat::OpenDisplay(nullptr);
        win = new QXWindow(nullptr, 0, 0, W, H);
        win->Create();
        ctx = win->GetGLContext();
    }

    static void TearDownTestSuite()
    {
        delete win;
        win = nullptr;
        ctx = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(ctx, nullptr) << "no GL context";
        ctx->Select();
        ctx->Setup2D();
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The whole window, rows bottom-up, 4 bytes a pixel.
    static std::vector<uint8_t> Grab()
    {
        std::vector<uint8_t> px((size_t)W * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_SKIP_ROWS, 0);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

    // Pixel (x, y) in window coordinates (y from the top) as 0xRRGGBB.
    static uint32_t At(const std::vector<uint8_t> &px, int x, int y)
    {
        const uint8_t *p = &px[((size_t)(H - 1 - y) * W + x) * 4];
        return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
    }

public:
    // The first pixel of a 2D texture's picture as 0xRRGGBB.
    static uint32_t TexturePixel(GLuint tex)
    {
        glBindTexture(GL_TEXTURE_2D, tex);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        std::vector<uint8_t> px((size_t)w * h * 4 + 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return ((uint32_t)px[0] << 16) | ((uint32_t)px[1] << 8) | px[2];
    }

protected:
    // The test's own folder for the files it writes: made fresh for each test and removed when
    // the test ends, however it ends.
    std::string TempDir() const
    {
        EXPECT_FALSE(tmp.Path().empty()) << "no temporary folder";
        return tmp.Path();
    }
    testfs::TempDir tmp{"lacquer_drawing_"};

    static QXWindow *win;
    static QGLContext *ctx;
};

inline QXWindow *DrawingWindowTest::win = nullptr;
inline QGLContext *DrawingWindowTest::ctx = nullptr;

#endif
