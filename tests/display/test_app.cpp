// The application object under a real X server: creation, the loop's input state and routing,
// real input through XTest, and closing the root window.
#include <gtest/gtest.h>

#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/platform/platform.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"
// The X headers last: their macros (KeyPress, Expose, ...) clash with window method names.
#include "vireo/platform/x11/x11_internal.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstring>
#include <vector>

namespace {

// Copies of the events that reached the callback, in order of arrival. They stay valid after the
// loop has moved on to other events.
std::vector<QEvent> seen;
int idleCalls = 0;
// What Record answers. False leaves an event unhandled, which for a close request ends the
// program; true marks it as handled.
bool handleAll = false;

bool Record(QEvent *ev)
{
    seen.push_back(*ev);
    return handleAll;
}

void Idle()
{
    idleCalls++;
}

class AppTest : public ::testing::Test
{
protected:
    // Each application closes its display connection; a second connection held for the whole
    // run keeps the server from resetting between tests, when the next one would be refused.
    static void SetUpTestSuite()
    {
        // Opened once and left open until the process ends, so it outlives each test's
        // application.
        if (!keepAlive)
            keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr) << "needs an X display";
    }
    static Display *keepAlive;

    void SetUp() override
    {
        seen.clear();
        idleCalls = 0;
        handleAll = false;
    }
    // The QApp constructor sets qapp, so a test creates its application with new and leaves the
    // deletion to this, also when an assertion ends the test early.
    void TearDown() override { delete qapp; }

    // An application with a root window only, settled and with empty records. The flags and the
    // rectangle must be set before Create, which builds the windows from them.
    static QApp *MakeApp(QRect *shellRect = nullptr)
    {
        QApp *a = new QApp("apptest");
        a->SetCreationFlags(NO_VIEW | NO_STATEMANAGER);
        a->SetShellRect(shellRect);
        a->Create();
        a->SetEventProc(Record);
        a->SetIdleProc(Idle);
        // Take in what creating the windows produced (exposes, focus).
        while (a->RunOnce() != RUN_IDLE) {
        }
        // The pass that ended the loop above ran the idle callback, and start-up events may have
        // reached Record. Both are cleared so that tests can check exact counts.
        seen.clear();
        idleCalls = 0;
        return a;
    }

    // Zeroes the whole event first, so the fields that are not parameters have a known value.
    static QEvent Event(int type, int code, QWindow *target = nullptr, int x = 0, int y = 0)
    {
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = type;
        ev.code = code;
        ev.target = target;
        ev.x = x;
        ev.y = y;
        return ev;
    }

    // Runs the loop until an event of the type has reached the event callback (or a second
    // has passed).
    static bool RunUntil(QApp *a, int type)
    {
        // The number of rounds is bounded, so an event that never arrives fails the test instead
        // of hanging it. The sleep gives the server time to deliver.
        for (int i = 0; i < 400; i++) {
            a->RunOnce();
            // Looks through everything recorded so far, so an event of this type from before the
            // call ends the wait at once; clear seen first to wait for a new one.
            for (const QEvent &e : seen)
                if (e.type == type)
                    return true;
            plat::SleepMs(5);
        }
        return false;
    }

    // Sends the message a window manager sends when the user closes a window: a WM_PROTOCOLS
    // client message, in 32-bit units, whose first value is WM_DELETE_WINDOW.
    static void SendClose(QApp *a)
    {
        Display *dpy = plat::x11::g.dpy;
        XEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.xclient.type = ClientMessage;
        ev.xclient.window = (::Window)a->GetShell()->GetXWindow()->GetHandle();
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, here the application itself. XSync then makes sure the server has processed the
        // request.
        XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev);
        XSync(dpy, False);
    }
};

Display *AppTest::keepAlive = nullptr;

TEST_F(AppTest, CreateBuildsTheRootWindowAndDefaults)
{
    QApp *a = new QApp("apptest");
    EXPECT_EQ(qapp, a);
    EXPECT_STREQ(a->ClassName(), "app");
    int w, h, bits;
    // The full-screen mode has its defaults already from the constructor, before Create.
    a->GetFullScreenMode(w, h, bits);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(bits, 16);
    a->SetCreationFlags(NO_VIEW | NO_STATEMANAGER);
    a->Create();
    ASSERT_NE(a->GetShell(), nullptr);
    ASSERT_NE(a->GetWindowManager(), nullptr);
    QRect r;
    a->GetShell()->GetRect(r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 1024);
    // The pointer starts in the middle of the root window: 1280 / 2 = 640 and 1024 / 2 = 512.
    EXPECT_EQ(a->GetPointerX(), 640);
    EXPECT_EQ(a->GetPointerY(), 512);
    EXPECT_TRUE(a->GetShell()->IsRealX());
    EXPECT_TRUE(a->GetWindowManager()->IsRegistered(a->GetShell()));
    EXPECT_EQ(a->GetShell()->GetCanvas()->GetDrawBuffer(), 0);
    EXPECT_NE(a->GetFont(), nullptr);
    EXPECT_NE(a->GetCourierFont(), nullptr);
    a->Destroy();
    a->Destroy(); // finds nothing left
    EXPECT_EQ(a->GetShell(), nullptr);
    EXPECT_EQ(a->GetWindowManager(), nullptr);
}

TEST_F(AppTest, DefaultViewIsARealChildWithItsOwnContext)
{
    // No creation flags this time, so Create also makes the default view.
    QApp *a = new QApp("apptest");
    a->Create();
    ASSERT_NE(a->GetView(), nullptr);
    QWindow *view = (QWindow *)a->GetView();
    QRect r;
    view->GetRect(r);
    EXPECT_EQ(r.x, 45);
    EXPECT_EQ(r.y, 45);
    EXPECT_EQ(r.width, 768);
    EXPECT_EQ(r.height, 576);
    ASSERT_NE(view->GetXWindow(), nullptr);
    QXWindow *root = a->GetShell()->GetXWindow();
    EXPECT_EQ(view->GetXWindow()->GetParent(), root);
    // The view draws with a context of its own, not the root window's, and into draw buffer 1
    // where the root window in the test above uses 0.
    EXPECT_NE(view->GetXWindow()->GetGLContext(), root->GetGLContext());
    EXPECT_EQ(view->GetCanvas()->GetDrawBuffer(), 1);
    // The loop runs over the whole set of windows without trouble.
    for (int i = 0; i < 50; i++)
        a->RunOnce();
}

TEST_F(AppTest, ShellRectAndOddPointerCentre)
{
    QRect r(10, 20, 301, 201);
    QApp *a = MakeApp(&r);
    QRect got;
    a->GetShell()->GetRect(got);
    EXPECT_EQ(got.width, 301);
    // Integer division rounds the centre down: 301 / 2 = 150 and 201 / 2 = 100.
    EXPECT_EQ(a->GetPointerX(), 150);
    EXPECT_EQ(a->GetPointerY(), 100);
}

TEST_F(AppTest, RunOnceUpdatesInputStateAndRoutes)
{
    QApp *a = MakeApp();
    QWindow *root = a->GetShell();
    // The steps build on each other, so their order matters. Keys 0x10, 0x11 and 0x12 set the bits
    // 0x10000, 0x40000 and 0x80000; button n sets bit n, so buttons 1 and 3 together give 0x2 +
    // 0x8 = 0xA. Codes such as 0x10011 carry modifiers in the high bits and still count as key
    // 0x11.
    struct Step
    {
        QEvent ev;
        int modifiers, buttons;
    } steps[] = {
        {Event(EV_KEYPRESS, 0x10, root), 0x10000, 0},
        {Event(EV_KEYPRESS, 0x10041, root), 0x10000, 0},
        {Event(EV_KEYPRESS, 0x10011, root), 0x50000, 0},
        {Event(EV_KEYRELEASE, 0x40010, root), 0x40000, 0},
        {Event(EV_KEYPRESS, 0x12, root), 0xC0000, 0},
        {Event(EV_KEYRELEASE, 0x11, root), 0x80000, 0},
        {Event(EV_BUTTONPRESS, 1, root), 0x80000, 0x2},
        {Event(EV_BUTTONPRESS, 3, root), 0x80000, 0xA},
        {Event(EV_BUTTONRELEASE, 1, root), 0x80000, 0x8},
        {Event(EV_KEYRELEASE, 0x12, root), 0, 0x8},
    };
    for (Step &s : steps) {
        QPostEvent(&s.ev);
        // Unhandled because Record returns false. Each posted event takes exactly one RunOnce.
        EXPECT_EQ(a->RunOnce(), RUN_UNHANDLED);
        EXPECT_EQ(a->GetModifiers(), s.modifiers);
        EXPECT_EQ(a->GetButtons(), s.buttons);
    }
    QEvent m = Event(EV_MOTION, 0, root, 123, 45);
    QPostEvent(&m);
    handleAll = true;
    EXPECT_EQ(a->RunOnce(), RUN_HANDLED);
    EXPECT_EQ(a->GetPointerX(), 123);
    EXPECT_EQ(a->GetPointerY(), 45);
    // The ten steps and the motion event.
    EXPECT_EQ(seen.size(), 11u); // the root window handled none of them
    EXPECT_EQ(a->GetCurrentEvent()->type, EV_MOTION);
    EXPECT_EQ(idleCalls, 0);

    // Nothing queued: Pump returns at once, RunOnce runs the idle callback.
    a->Pump();
    EXPECT_EQ(idleCalls, 0);
    EXPECT_EQ(a->RunOnce(), RUN_IDLE);
    EXPECT_EQ(idleCalls, 1);
}

TEST_F(AppTest, RealInputThroughTheServer)
{
    QApp *a = MakeApp();
    Display *dpy = plat::x11::g.dpy;
    int tmp;
    if (!XTestQueryExtension(dpy, &tmp, &tmp, &tmp, &tmp))
        GTEST_SKIP() << "no XTest";
    // Screen -1 means the one the pointer is on. The motion comes first so that the button press
    // happens at (200, 150).
    XTestFakeMotionEvent(dpy, -1, 200, 150, CurrentTime);
    XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
    // Keycodes depend on the server's keyboard map, so they are looked up from the key symbols.
    KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L), keyA = XKeysymToKeycode(dpy, XK_a);
    XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy, keyA, True, CurrentTime);
    XTestFakeKeyEvent(dpy, keyA, False, CurrentTime);
    XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XSync(dpy, False);
    ASSERT_TRUE(RunUntil(a, EV_KEYRELEASE));
    // The wait above ends at the first key release, which is that of A. These passes take in the
    // release of Shift, without which the modifiers would not be back at 0.
    for (int i = 0; i < 20; i++)
        a->RunOnce();

    // These point into seen, so the loop must not run again while they are used: another recorded
    // event could move the vector's storage.
    const QEvent *press = nullptr, *keyPressA = nullptr;
    for (const QEvent &e : seen) {
        if (e.type == EV_BUTTONPRESS)
            press = &e;
        // Shift's own press is in seen as well, so the key is picked by its low 16 bits. The full
        // code is then 0x10000 for Shift plus 0x41.
        if (e.type == EV_KEYPRESS && (e.code & 0xFFFF) == 0x41)
            keyPressA = &e;
    }
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->code, 3);
    EXPECT_EQ(press->x, 200);
    EXPECT_EQ(press->y, 150);
    EXPECT_EQ(press->target, (QWindow *)a->GetShell());
    ASSERT_NE(keyPressA, nullptr);
    EXPECT_EQ(keyPressA->code, 0x10041);
    EXPECT_EQ(a->GetModifiers(), 0);
    EXPECT_EQ(a->GetButtons(), 0);
}

TEST_F(AppTest, CloseRequestPostsCloseForTheRootWindow)
{
    QApp *a = MakeApp();
    handleAll = true; // handled: the program goes on
    SendClose(a);
    ASSERT_TRUE(RunUntil(a, EV_CLOSE));
    const QEvent &close = seen.back();
    EXPECT_EQ(close.type, EV_CLOSE);
    EXPECT_EQ(close.target, (QWindow *)a->GetShell());
    EXPECT_EQ(qapp, a);
}

// A soft window that records the areas it is asked to repaint.
struct ExposeRecorder : QWindow
{
    ExposeRecorder(QWindow *parent, int x, int y, int w, int h) : QWindow(parent, x, y, w, h) {}
    bool ProcessEvent(QEvent *ev) override
    {
        // Other events are left unhandled and go unrecorded.
        if (ev->type != EV_EXPOSE)
            return false;
        areas.push_back(QRect(ev->x, ev->y, ev->width, ev->height));
        return true;
    }
    std::vector<QRect> areas;
};

TEST_F(AppTest, NativeExposeReachesTheSoftWindowsDrawnIntoIt)
{
    QRect r(0, 0, 400, 300);
    QApp *a = MakeApp(&r);
    // Being a local, the child is destroyed at the end of the test body, before TearDown deletes
    // the application that owns its parent.
    ExposeRecorder child(a->GetShell(), 350, 250, 100, 100); // reaches past the shell's edge
    ASSERT_TRUE(child.Create());
    while (a->RunOnce() != RUN_IDLE) {
    }
    // Creating the child may have caused repaints of its own; without this the exact count of 1
    // below would include them.
    child.areas.clear();
    Display *dpy = plat::x11::g.dpy;
    // The last argument asks the server for an Expose event. The cleared 10 x 10 corner does not
    // touch the child at (350, 250), so the child's repaint shows that the exposed area is
    // widened.
    XClearArea(dpy, (::Window)a->GetShell()->GetXWindow()->GetHandle(), 0, 0, 10, 10, True);
    XSync(dpy, False);
    for (int i = 0; i < 400 && child.areas.empty(); i++) {
        a->RunOnce();
        plat::SleepMs(5);
    }
    ASSERT_EQ(child.areas.size(), 1u);
    // The whole window (at least 1280 x 1024) is repainted, clipped to the child.
    EXPECT_EQ(child.areas[0].x, 350);
    EXPECT_EQ(child.areas[0].y, 250);
    EXPECT_EQ(child.areas[0].width, 100);
    EXPECT_EQ(child.areas[0].height, 100);
}

int exitCalls = 0;
// The death test runs this in a child process, where the parent can't see the counter. The text on
// stderr is what the parent matches.
void CountExit()
{
    exitCalls++;
    fprintf(stderr, "exit callback ran\n");
}

TEST_F(AppTest, UnhandledCloseEndsTheProcessWithStatusZero)
{
    // In this style the child process starts the test program anew for this one test, so it opens
    // its own X connections instead of sharing the parent's over a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QApp *a = MakeApp();
            a->SetExitProc(CountExit);
            SendClose(a);
            RunUntil(a, EV_CLOSE);
            exit(3); // not reached when the close ends the program
        },
        testing::ExitedWithCode(0), "exit callback ran");
}

TEST_F(AppTest, NoDisplayEndsTheProcessWithStatusZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The constructor itself opens the display given by name. Status 3 would show that it
    // returned; the expected end is status 0 with the message on stderr, its parentheses escaped
    // because the pattern is a regular expression.
    EXPECT_EXIT(
        {
            new QApp("apptest", ":4711");
            exit(3);
        },
        testing::ExitedWithCode(0), "Can't open X11 display \\(:4711\\)");
}

} // namespace
