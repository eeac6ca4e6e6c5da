// The display-less backend against the platform contract: windows are pixel buffers of their
// size, a read-back shows mapped children where they lie, a resize keeps the context drawing,
// and there is no file dialog. Runs with DISPLAY unset, the backend named.
#include "vireo/gl.h"
#include "vireo/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Pixel (x, y), y from the top, of a bottom-up RGBA read-back, as 0xRRGGBB.
uint32_t At(const std::vector<uint8_t> &px, int w, int h, int x, int y)
{
    const uint8_t *p = &px[((size_t)(h - 1 - y) * (size_t)w + (size_t)x) * 4];
    return ((uint32_t)p[0] << 16) | ((uint32_t)p[1] << 8) | p[2];
}

void Fill(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST(EglBackend, OffscreenWindowsChildrenResizeAndNoDialog)
{
    unsetenv("DISPLAY");
    ASSERT_TRUE(plat::ChooseBackend("egl", false));
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    ASSERT_TRUE(plat::IsDisplayOpen());

    plat::NativeWindowDesc d;
    d.width = 64;
    d.height = 48;
    plat::NativeWindow *top = plat::CreateNativeWindow(d);
    ASSERT_NE(top, nullptr);
    plat::GLContext *ctx = plat::CreateGLContext(top, nullptr);
    ASSERT_NE(ctx, nullptr);
    ASSERT_TRUE(plat::MakeCurrent(top, ctx));
    EXPECT_TRUE(plat::IsContextCurrent(ctx));
    EXPECT_NE(plat::GetProcAddress("glActiveTextureARB"), nullptr);
    Fill(1, 0, 0);

    plat::NativeWindowDesc cd;
    cd.parent = top;
    cd.x = 5;
    cd.y = 6;
    cd.width = 20;
    cd.height = 10;
    plat::NativeWindow *child = plat::CreateNativeWindow(cd);
    ASSERT_NE(child, nullptr);
    plat::GLContext *childCtx = plat::CreateGLContext(child, ctx);
    ASSERT_NE(childCtx, nullptr);
    ASSERT_TRUE(plat::MakeCurrent(child, childCtx));
    Fill(0, 1, 0);

    // The parent's read-back has the child at (5, 6) .. (24, 15); the child's context stays.
    std::vector<uint8_t> px(64 * 48 * 4);
    ASSERT_TRUE(plat::GrabNativeWindow(top, px.data(), 64, 48));
    EXPECT_TRUE(plat::IsContextCurrent(childCtx));
    EXPECT_EQ(At(px, 64, 48, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(px, 64, 48, 5, 6), 0x00FF00u);
    EXPECT_EQ(At(px, 64, 48, 24, 15), 0x00FF00u);
    EXPECT_EQ(At(px, 64, 48, 25, 15), 0xFF0000u);
    EXPECT_EQ(At(px, 64, 48, 24, 16), 0xFF0000u);
    EXPECT_EQ(px[3], 255);
    plat::UnmapNativeWindow(child);
    ASSERT_TRUE(plat::GrabNativeWindow(top, px.data(), 64, 48));
    EXPECT_EQ(At(px, 64, 48, 10, 10), 0xFF0000u);

    // A resize of the current window keeps the context drawing into the new size.
    ASSERT_TRUE(plat::MakeCurrent(top, ctx));
    plat::ResizeNativeWindow(top, 100, 80);
    EXPECT_TRUE(plat::IsContextCurrent(ctx));
    glViewport(0, 0, 100, 80);
    Fill(0, 0, 1);
    std::vector<uint8_t> big(100 * 80 * 4);
    ASSERT_TRUE(plat::GrabNativeWindow(top, big.data(), 100, 80));
    EXPECT_EQ(At(big, 100, 80, 99, 79), 0x0000FFu);
    EXPECT_EQ(At(big, 100, 80, 0, 0), 0x0000FFu);

    // Nobody chooses files here: false, an empty path and a message.
    char path[16] = "unchanged";
    plat::FileDialogDesc fd;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::RunOpenFileDialog(fd, path, sizeof path));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no file dialog"), std::string::npos);
    EXPECT_EQ(path[0], 0);
    plat::PumpEvents();

    plat::DestroyGLContext(childCtx);
    plat::DestroyNativeWindow(child);
    plat::DestroyGLContext(ctx);
    EXPECT_FALSE(plat::HasCurrentContext());
    plat::DestroyNativeWindow(top);
    plat::CloseDisplay();
    EXPECT_FALSE(plat::IsDisplayOpen());
}

} // namespace
