// Native windows and their GL contexts under a real X server: shared contexts between a parent
// and a child window, Select's bookkeeping, full screen, geometry and the window read-back.
#include <gtest/gtest.h>

#include "support/testfs.h"
#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/platform/platform.h"
#include "vireo/xwindow.h"
// The X headers last: their macros (KeyPress, Expose, ...) clash with window method names.
#include "vireo/platform/x11/x11_internal.h"

#include "vireo/gl.h"
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Counts every bind that passes through the glXMakeCurrent defined below. It is never reset
// between tests, so a test copies it first and compares differences.
int makeCurrentCalls = 0;
}

// Counts the binds the library makes and forwards them to the real entry point.
extern "C" Bool glXMakeCurrent(Display *dpy, GLXDrawable drawable, GLXContext ctx)
{
    typedef Bool (*Fn)(Display *, GLXDrawable, GLXContext);
    // RTLD_NEXT looks past this definition to the next one in the library search order; looking
    // the name up in the default order could find this function again and recurse. The static
    // keeps the lookup to the first call.
    static Fn real = (Fn)dlsym(RTLD_NEXT, "glXMakeCurrent");
    makeCurrentCalls++;
    return real(dpy, drawable, ctx);
}

namespace {

class XWindowTest : public ::testing::Test
{
protected:
    // gtest runs this once, before the first test of the suite, so all tests share one connection,
    // and a test that closes it has to open it again.
    static void SetUpTestSuite() { ASSERT_TRUE(plat::OpenDisplay(nullptr)) << "needs an X display"; }
};

// Reads a 32-bit TGA written bottom-up; false when it is not one.
bool ReadTGA(const std::string &path, int &w, int &h, std::vector<uint8_t> &bgra)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t hdr[18];
    // Accepts only image type 2, uncompressed true colour, at 32 bits per pixel; a header shorter
    // than 18 bytes fails before its fields are looked at.
    bool ok = fread(hdr, 1, 18, f) == 18 && hdr[2] == 2 && hdr[16] == 32;
    if (ok) {
        // Sizes are stored low byte first: bytes 44 and 1 give 44 | 256 = 300.
        w = hdr[12] | hdr[13] << 8;
        h = hdr[14] | hdr[15] << 8;
        // Byte 0 is the length of an optional ID field between the header and the pixels, which is
        // skipped here.
        fseek(f, hdr[0], SEEK_CUR);
        bgra.resize((size_t)w * h * 4);
        // A truncated file returns false, but w, h and bgra have already been changed by then.
        ok = fread(bgra.data(), 1, bgra.size(), f) == bgra.size();
    }
    fclose(f);
    return ok;
}

TEST_F(XWindowTest, XErrorsAreReportedAndTheProgramGoesOn)
{
    Display *dpy = plat::x11::g.dpy;
    testing::internal::CaptureStderr();
    XMapWindow(dpy, (::Window)0x7ffffff0); // no such window
    // XMapWindow only queues its request. XSync sends it and waits for the server, so the error
    // arrives while stderr is still captured.
    XSync(dpy, False);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("** Error: QXWindow: X error: BadWindow"), std::string::npos) << err;
    // The connection still works, with held keys repeating presses only.
    EXPECT_TRUE(plat::x11::g.detectableRepeat);
    QXWindow w(nullptr, 0, 0, 20, 20);
    w.Create();
    EXPECT_NE(w.GetGLContext(), nullptr);
}

TEST_F(XWindowTest, WindowsMayOutliveTheDisplayConnection)
{
    Display *keepAlive = XOpenDisplay(nullptr); // keeps the server from resetting
    QXWindow *top = new QXWindow(nullptr, 0, 0, 30, 30);
    top->Create();
    QXWindow *child = new QXWindow(top, 5, 5, 10, 10);
    child->Create();
    // Both windows are still alive here, so their destructors run with no display open.
    plat::CloseDisplay();
    EXPECT_FALSE(plat::IsDisplayOpen());
    delete top; // parent first: the child's record must stay usable
    delete child;
    // The suite opens the display only once, so the later tests depend on this reopening.
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    if (keepAlive)
        XCloseDisplay(keepAlive);
    QXWindow again(nullptr, 0, 0, 20, 20);
    again.Create();
    EXPECT_NE(again.GetGLContext(), nullptr);
}

TEST_F(XWindowTest, ChildWindowSharesTexturesWithItsParent)
{
    QXWindow top(nullptr, 10, 10, 200, 150);
    top.Create();
    ASSERT_NE(top.GetGLContext(), nullptr);
    QXWindow child(&top, 20, 20, 64, 48);
    child.Create();
    ASSERT_NE(child.GetGLContext(), nullptr);
    QXWindow other(nullptr, 300, 10, 50, 50);
    other.Create();
    ASSERT_NE(other.GetGLContext(), nullptr);

    EXPECT_STREQ(top.ClassName(), "xwindow");
    EXPECT_STREQ(top.GetGLContext()->ClassName(), "glcontext");
    EXPECT_NE(top.GetGLContext(), child.GetGLContext());
    EXPECT_NE(top.GetHandle(), child.GetHandle());
    EXPECT_EQ(child.GetWidth(), 64);
    EXPECT_EQ(child.GetHeight(), 48);

    top.GetGLContext()->Select();
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    const uint8_t texel[4] = {10, 200, 30, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // Finishes the upload before another context reads the texture; a change made in one context
    // is sure to be seen in another only once it is complete and the texture is bound there again.
    glFinish();

    child.GetGLContext()->Select();
    EXPECT_EQ(QGLContext::GetCurrent(), child.GetGLContext());
    // Texture names belong to a share group, so this holds in the child's context only because it
    // shares with the parent's, where the texture was created.
    EXPECT_TRUE(glIsTexture(tex));
    glBindTexture(GL_TEXTURE_2D, tex);
    uint8_t back[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(back[1], 200);

    // A top-level window's context shares with none.
    other.GetGLContext()->Select();
    EXPECT_FALSE(glIsTexture(tex));
}

TEST_F(XWindowTest, SelectBindsOnlyWhenNotCurrentOrForced)
{
    QXWindow a(nullptr, 0, 0, 40, 30), b(nullptr, 50, 0, 40, 30);
    a.Create();
    b.Create();
    QGLContext *ca = a.GetGLContext(), *cb = b.GetGLContext();
    ASSERT_TRUE(ca && cb);

    ca->Select();
    // Taken once ca is current, so the five plain selects and the one naming its own window must
    // add nothing.
    int before = makeCurrentCalls;
    for (int i = 0; i < 5; i++)
        ca->Select();
    ca->Select(&a, 0);
    EXPECT_EQ(makeCurrentCalls, before);

    ca->Select(nullptr, GLSEL_FORCE);
    EXPECT_EQ(makeCurrentCalls, before + 1);

    // A forced select binds without recording: the recorded context stays.
    cb->Select(nullptr, GLSEL_FORCE);
    EXPECT_EQ(makeCurrentCalls, before + 2);
    EXPECT_EQ(QGLContext::GetCurrent(), ca);

    // The forced select left ca recorded although cb is the one bound, so this plain select sees a
    // different context, binds once more and now records cb.
    cb->Select();
    EXPECT_EQ(makeCurrentCalls, before + 3);
    EXPECT_EQ(QGLContext::GetCurrent(), cb);
    EXPECT_TRUE(cb->IsCurrent());
}

TEST_F(XWindowTest, SelectWithoutDrawableRecordsNothing)
{
    QXWindow a(nullptr, 0, 0, 40, 30);
    a.Create();
    a.GetGLContext()->Select();
    // A context with neither window nor share partner: Select has nothing to bind, so it must
    // report that and leave a's context recorded.
    QGLContext lost(nullptr, nullptr);
    int before = makeCurrentCalls;
    testing::internal::CaptureStderr();
    lost.Select();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("QGLContext:Select(); drawable doesn't seem to be a QXWindow"), std::string::npos);
    EXPECT_EQ(makeCurrentCalls, before);
    EXPECT_EQ(QGLContext::GetCurrent(), a.GetGLContext());
    EXPECT_EQ(lost.GetState() & GLCS_PROBED, 0u);
    EXPECT_EQ(lost.GetExtensionFlags(), 0u);
}

TEST_F(XWindowTest, DestroyingABoundContextLeavesNoneRecorded)
{
    QXWindow keep(nullptr, 0, 0, 30, 30);
    keep.Create();
    {
        QXWindow gone(nullptr, 40, 0, 30, 30);
        gone.Create();
        // Creating gone made its context current, so keep has to be selected again before gone is
        // destroyed.
        keep.GetGLContext()->Select();
        // gone's context is not bound: destroying it must not unbind keep's.
    }
    EXPECT_EQ(QGLContext::GetCurrent(), keep.GetGLContext());
    EXPECT_TRUE(plat::IsContextCurrent(keep.GetGLContext()->GetHandle()));
    {
        QXWindow gone(nullptr, 40, 0, 30, 30);
        gone.Create(); // leaves its own context current
        EXPECT_EQ(QGLContext::GetCurrent(), gone.GetGLContext());
    }
    // Destroying the current context clears both the library's record and the native binding; a
    // stale record would make a later Select skip its bind.
    EXPECT_EQ(QGLContext::GetCurrent(), nullptr);
    EXPECT_FALSE(plat::HasCurrentContext());
    keep.GetGLContext()->Select();
    EXPECT_TRUE(plat::IsContextCurrent(keep.GetGLContext()->GetHandle()));
}

TEST_F(XWindowTest, MoveAndSizeChangeTheNativeWindowSilently)
{
    QXWindow w(nullptr, 5, 5, 80, 60);
    w.Create();
    testing::internal::CaptureStderr();
    w.Move(33, 44);
    w.Size(90, 70);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    XSync(plat::x11::g.dpy, False);
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(plat::x11::g.dpy, (::Window)w.GetHandle(), &wa));
    // X reports a position relative to the parent window, so 33 and 44 hold as long as no window
    // manager has put the window inside a frame.
    EXPECT_EQ(wa.x, 33);
    EXPECT_EQ(wa.y, 44);
    EXPECT_EQ(wa.width, 90);
    EXPECT_EQ(wa.height, 70);
    QRect r;
    w.GetRect(r);
    EXPECT_EQ(r.x, 33);
    EXPECT_EQ(r.width, 90);
}

TEST_F(XWindowTest, RefusedFullScreenModeWarnsAndOpensBorderless)
{
    // No screen mode of 640 x 480 exists on the test server.
    QXWindow w(nullptr, 100, 100, 320, 200);
    // Set before Create, which is where the mode change is tried.
    w.PrefFullScreen(true);
    testing::internal::CaptureStderr();
    w.Create();
    std::string err = testing::internal::GetCapturedStderr();
    // The mode asked for is 640x480x16, not the window's own size. After the refusal the window
    // keeps its 320 x 200 but moves from (100, 100) to the screen's corner.
    EXPECT_NE(err.find("QXWindow: Can't set fullscreen mode 640x480x16"), std::string::npos) << err;
    ASSERT_NE(w.GetGLContext(), nullptr);
    XWindowAttributes wa;
    ASSERT_TRUE(XGetWindowAttributes(plat::x11::g.dpy, (::Window)w.GetHandle(), &wa));
    EXPECT_TRUE(wa.override_redirect);
    EXPECT_EQ(wa.x, 0);
    EXPECT_EQ(wa.y, 0);
    EXPECT_EQ(wa.width, 320);
    EXPECT_EQ(wa.height, 200);
}

TEST_F(XWindowTest, DestroyingAFullScreenWindowLeavesTheScreenSize)
{
    int sw = DisplayWidth(plat::x11::g.dpy, plat::x11::g.screen);
    int sh = DisplayHeight(plat::x11::g.dpy, plat::x11::g.screen);
    {
        QXWindow w(nullptr, 0, 0, 100, 100);
        w.PrefFullScreen(true);
        // Captured only to keep the expected mode warning out of the test output; the text is
        // dropped.
        testing::internal::CaptureStderr();
        w.Create();
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(w.IsFullScreen());
    }
    XSync(plat::x11::g.dpy, False);
    EXPECT_EQ(DisplayWidth(plat::x11::g.dpy, plat::x11::g.screen), sw);
    EXPECT_EQ(DisplayHeight(plat::x11::g.dpy, plat::x11::g.screen), sh);
}

TEST_F(XWindowTest, ScreenshotHoldsTheChildWindowsPixels)
{
    QCreateEventQueue();
    WindowManager *wm = new WindowManager;
    QShell *root = new QShell(nullptr, 0, 0, 200, 160);
    root->Create();
    QDraw *view = new QDraw(root, 40, 30, 64, 48);
    view->Create();
    ASSERT_NE(root->GetXWindow(), nullptr);
    ASSERT_NE(view->GetXWindow(), nullptr);
    EXPECT_STREQ(root->ClassName(), "shell");
    EXPECT_STREQ(view->ClassName(), "draw");

    // Root: blue in its front buffer. View: red, presented with Swap.
    QGLContext *rc = root->GetXWindow()->GetGLContext();
    rc->Select();
    glDrawBuffer(GL_FRONT);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Front buffer drawing involves no swap, so the commands are flushed explicitly before the
    // context changes.
    glFlush();
    QGLContext *vc = view->GetXWindow()->GetGLContext();
    vc->Select();
    glDrawBuffer(GL_BACK);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view->Swap();
    glFinish();
    XSync(plat::x11::g.dpy, False);

    testfs::TempDir dir("lacquer_shot");
    ASSERT_FALSE(dir.Path().empty());
    std::string path = dir.Path() + "/sshot.tga";
    ASSERT_TRUE(root->Screenshot(path.c_str()));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(ReadTGA(path, w, h, px));
    ASSERT_EQ(w, 200);
    ASSERT_EQ(h, 160);
    // TGA pixels are blue, green, red, alpha with the bottom row first.
    auto at = [&](int x, int yTop) { return &px[((size_t)(h - 1 - yTop) * w + x) * 4]; };
    // The view's centre in root coordinates, (72, 54). With 160 rows stored bottom first that is
    // row 105, so the byte offset is (105 * 200 + 72) * 4 = 84288.
    const uint8_t *inChild = at(40 + 32, 30 + 24);
    EXPECT_EQ(inChild[2], 255);
    EXPECT_EQ(inChild[0], 0);
    // The view covers columns 40..103 and rows 30..77, so (150, 120) shows the root's blue.
    const uint8_t *outside = at(150, 120);
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[2], 0);
    EXPECT_EQ(at(0, 0)[3], 255);

    // Torn down in reverse order of creation: the child before its parent, then the manager, and
    // the event queue last.
    delete view;
    delete root;
    delete wm;
    QDestroyEventQueue();
}

} // namespace
