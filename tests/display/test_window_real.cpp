// Real and soft windows over real native windows: canvases and contexts after Create, picking and
// expose fan-out per native window, and the background painter.
#include <gtest/gtest.h>

#include "support/testfs.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/platform/platform.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

class RealWindows : public ::testing::Test
{
protected:
    std::unique_ptr<WindowManager> wm;
    std::unique_ptr<QDraw> root, view;
    std::unique_ptr<QWindow> panel, button, inView;
    std::string oldCwd;
    testfs::TempDir scratch{"lacquer_window_"};

    static void SetUpTestSuite() { ASSERT_TRUE(plat::OpenDisplay(nullptr)) << "needs an X display"; }

    void SetUp() override
    {
        // The log file lands in a scratch directory.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd = cwd;
        ASSERT_FALSE(scratch.Path().empty());
        ASSERT_EQ(chdir(scratch.Path().c_str()), 0);

        QCreateEventQueue();
        wm.reset(new WindowManager);
        root.reset(new QDraw(nullptr, 0, 0, 320, 240));
        ASSERT_TRUE(root->Create());
        // A real child window (its own native window) beside soft windows drawing into the root.
        view.reset(new QDraw(root.get(), 160, 20, 120, 100));
        ASSERT_TRUE(view->Create());
        panel.reset(new QWindow(root.get(), 10, 10, 100, 100));
        ASSERT_TRUE(panel->Create());
        button.reset(new QWindow(panel.get(), 20, 30, 40, 20));
        ASSERT_TRUE(button->Create());
        inView.reset(new QWindow(view.get(), 5, 5, 30, 30));
        ASSERT_TRUE(inView->Create());
        Drain();
    }

    void TearDown() override
    {
        inView.reset();
        button.reset();
        panel.reset();
        view.reset();
        root.reset();
        wm.reset();
        QDestroyEventQueue();
        ASSERT_EQ(chdir(oldCwd.c_str()), 0);
    }

    static std::vector<QEvent> Drain()
    {
        std::vector<QEvent> out;
        while (QEventCount() > 0) {
            QEvent ev;
            QNextEvent(&ev);
            out.push_back(ev);
        }
        return out;
    }
};

TEST_F(RealWindows, CanvasesDrawWithTheNativeWindowsContext)
{
    QGLContext *rootCtx = root->GetXWindow()->GetGLContext();
    ASSERT_NE(rootCtx, nullptr);
    EXPECT_EQ(root->GetCanvas()->GetGLContext(), rootCtx);
    EXPECT_EQ(root->GetCanvas()->GetDrawable(), root.get());
    EXPECT_EQ(root->GetCanvas()->GetDrawBuffer(), 0);
    // Soft windows share the context and drawable of the window they draw into.
    EXPECT_EQ(button->GetCanvas()->GetGLContext(), rootCtx);
    EXPECT_EQ(button->GetCanvas()->GetDrawable(), root.get());
    EXPECT_EQ(inView->GetCanvas()->GetGLContext(), view->GetXWindow()->GetGLContext());
    EXPECT_NE(view->GetXWindow()->GetGLContext(), rootCtx);
    EXPECT_EQ(view->GetXWindow()->GetParent(), root->GetXWindow());
}

TEST_F(RealWindows, PickingAndExposesStayWithinOneNativeWindow)
{
    uintptr_t rootH = root->GetXWindow()->GetHandle();
    uintptr_t viewH = view->GetXWindow()->GetHandle();
    ASSERT_NE(rootH, 0u);
    ASSERT_NE(rootH, viewH);

    EXPECT_EQ(wm->FindWindowAt(rootH, 30, 40), button.get());
    EXPECT_EQ(wm->FindWindowAt(rootH, 15, 15), panel.get());
    EXPECT_EQ(wm->FindWindowAt(rootH, 300, 200), root.get());
    // The view's client coordinates: its soft window, else the view itself at (0, 0).
    EXPECT_EQ(wm->FindWindowAt(viewH, 10, 10), inView.get());
    EXPECT_EQ(wm->FindWindowAt(viewH, 100, 90), view.get());
    EXPECT_EQ(wm->FindWindowAt(viewH, 130, 10), nullptr);
    EXPECT_EQ(wm->FindRealWindow(viewH), view.get());
    EXPECT_EQ(wm->FindRealWindow(rootH), root.get());

    // What the invalidation posts sits at the head of the queue; exposes the X server sends
    // late for the fresh windows (areas of 1280 x 1024) may follow and are cut off. A late
    // expose of the whole root replaces the root's queued exposes and reposts its windows', so
    // it may also stand first, in place of the invalidation's own.
    auto Mine = [] {
        std::vector<QEvent> got = Drain();
        for (size_t i = 1; i < got.size(); i++) {
            if (got[i].width == 1280) {
                got.resize(i);
                break;
            }
        }
        return got;
    };
    root->Invalidate(nullptr);
    std::vector<QEvent> got = Mine();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].target, root.get());
    EXPECT_EQ(got[1].target, panel.get());
    EXPECT_EQ(got[2].target, button.get());

    QRect corner(0, 0, 20, 20);
    view->Invalidate(&corner);
    got = Mine();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].target, view.get());
    EXPECT_EQ(got[1].target, inView.get());
    EXPECT_EQ(got[1].x, 5);
    EXPECT_EQ(got[1].width, 15);
}

// An expose of a whole native window repaints every window drawn in it after its background,
// so their exposes still queued are dropped rather than painted twice. The server may send an
// expose of its own at any time; the order within each native window holds either way.
TEST_F(RealWindows, WholeWindowExposeReplacesQueuedExposesOfItsWindows)
{
    button->Invalidate(nullptr);
    view->Invalidate(nullptr);
    panel->Invalidate(nullptr);
    button->Invalidate(nullptr);
    root->Invalidate(nullptr);
    std::vector<QWindow *> got;
    for (const QEvent &e : Drain())
        if (e.type == EV_EXPOSE)
            got.push_back(e.target);
    auto At = [&](QWindow *w) {
        EXPECT_EQ(std::count(got.begin(), got.end(), w), 1) << "window " << w;
        return std::find(got.begin(), got.end(), w) - got.begin();
    };
    // The root's background first, then what is drawn over it; the view is a native window of
    // its own, with its own order.
    EXPECT_LT(At(root.get()), At(panel.get()));
    EXPECT_LT(At(panel.get()), At(button.get()));
    EXPECT_LT(At(view.get()), At(inView.get()));
    EXPECT_EQ(got.size(), 5u);
}

TEST_F(RealWindows, MovingAndSizingARealWindowGoesToItsNativeWindow)
{
    EXPECT_TRUE(view->Move(150, 30));
    EXPECT_TRUE(view->Size(100, 80));
    QRect r, xr;
    view->GetRect(r);
    view->GetXWindow()->GetRect(xr);
    for (const QRect &q : {r, xr}) {
        EXPECT_EQ(q.x, 150);
        EXPECT_EQ(q.y, 30);
        EXPECT_EQ(q.width, 100);
        EXPECT_EQ(q.height, 80);
    }
    // The view draws from its own client area: its canvas keeps the origin (0, 0).
    EXPECT_EQ(view->GetCanvas()->GetOriginX(), 0);
    EXPECT_EQ(view->GetCanvas()->GetOriginY(), 0);
}

// A real window the program resizes draws over its whole new area: the viewport and the 2D
// projection follow the size.
TEST_F(RealWindows, ResizedRealWindowDrawsOverItsNewArea)
{
    ASSERT_TRUE(root->Size(400, 300));
    ASSERT_TRUE(button->Move(350, 270));
    QGLContext *ctx = root->GetXWindow()->GetGLContext();
    ctx->Select();
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 400);
    EXPECT_EQ(vp[3], 300);

    glDrawBuffer(GL_FRONT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    button->ClearBackground(); // covers 350..389, 270..289
    glFinish();
    const int W = 400, H = 300;
    std::vector<uint8_t> px((size_t)W * H * 4);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto red = [&](int x, int y) { return px[((size_t)(H - 1 - y) * W + x) * 4]; };
    EXPECT_EQ(red(360, 280), 192);
    EXPECT_EQ(red(389, 289), 192);
    EXPECT_EQ(red(345, 280), 0);
    Drain();
}

TEST_F(RealWindows, PaintBackgroundFillsExactlyTheWindowsArea)
{
    QGLContext *ctx = root->GetXWindow()->GetGLContext();
    ctx->Select();
    ctx->Setup2D();
    glDrawBuffer(GL_FRONT);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);

    button->ClearBackground();
    glFinish();

    const int W = 320, H = 240;
    std::vector<uint8_t> px((size_t)W * H * 4);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    auto red = [&](int x, int y) { return px[((size_t)(H - 1 - y) * W + x) * 4]; };

    // The button covers columns 20..59 and rows 30..49 of the root, in PX_GREY (192).
    struct Case
    {
        int x, y, value;
    } cases[] = {
        {20, 30, 192}, {59, 49, 192}, {40, 40, 192}, {19, 30, 0},
        {60, 30, 0},   {20, 29, 0},   {20, 50, 0},   {0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(red(c.x, c.y), c.value) << c.x << "," << c.y;
}

} // namespace
