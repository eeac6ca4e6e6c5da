// The window base without a display: creation, preferences, geometry, repaint requests and
// notifications.
#include "wm_fixture.h"

#include "vireo/canvas.h"

#include <gtest/gtest.h>

namespace {

class Window : public WindowFixture
{
};

TEST_F(Window, ASoftWindowNeedsARealAncestor)
{
    LogWindow orphan(&log, "orphan", nullptr, 0, 0, 10, 10);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(orphan.Create());
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "QWindow::Create() without a parent real X window"),
              std::string::npos);
    EXPECT_FALSE(orphan.IsCreated());
    EXPECT_FALSE(wm->IsRegistered(&orphan));

    // A soft grandchild finds the real root through its soft parent and draws into its canvas
    // space: the child canvas shares the drawable and takes the window's position as origin.
    LogWindow *root = Root();
    LogWindow *panel = Soft("panel", root, 10, 20, 100, 100);
    LogWindow *button = Soft("button", panel, 15, 25, 10, 10);
    EXPECT_EQ(button->FindRealX(), root->GetXWindow());
    EXPECT_EQ(button->GetCanvas()->GetDrawable(), root);
    EXPECT_EQ(button->GetCanvas()->GetOriginX(), 15);
    EXPECT_EQ(button->GetCanvas()->GetOriginY(), 25);
    EXPECT_STREQ(button->ClassName(), "window");
}

TEST_F(Window, CreatingTwiceRegistersOnce)
{
    LogWindow *root = Root();
    LogWindow *w = Soft("w", root, 0, 0, 10, 10);
    EXPECT_TRUE(w->Create());
    EXPECT_EQ(wm->GetCount(), 2);
}

TEST_F(Window, DestructionLeavesTheRegistryAndDropsFocus)
{
    LogWindow *root = Root();
    {
        LogWindow w(&log, "w", root, 0, 0, 10, 10);
        ASSERT_TRUE(w.Create());
        wm->SetFocus(&w);
        EXPECT_TRUE(w.HasFocus());
        EXPECT_EQ(wm->GetCount(), 2);
    }
    EXPECT_EQ(wm->GetCount(), 1);
    EXPECT_EQ(wm->GetFocus(), nullptr);

    // A window that outlives the window manager is destroyed without touching it.
    LogWindow *late = new LogWindow(&log, "late", root, 0, 0, 10, 10);
    ASSERT_TRUE(late->Create());
    windows.clear();
    wm.reset();
    EXPECT_EQ(QGetWindowManager(), nullptr);
    delete late;
}

TEST_F(Window, PreferencesAreRefusedAfterCreate)
{
    LogWindow *root = Root();
    LogWindow *w = Soft("w", root, 0, 0, 10, 10);
    struct Case
    {
        void (*call)(QWindow *);
        const char *message;
    } cases[] = {
        {[](QWindow *x) { x->MakeRealX(); }, "QWindow:MakeRealX() called after window was created"},
        {[](QWindow *x) { x->MakeSoftWindow(); },
         "QWindow:MakeSoftWindow() called after window was created"},
        {[](QWindow *x) { x->PrefWM(true); }, "QWindow:PrefWM() called after window was created"},
        {[](QWindow *x) { x->PrefFullScreen(); },
         "QWindow:PrefFullScreen() called after window was created"},
    };
    int flagsBefore = w->GetFlags();
    int rootFlags = root->GetFlags();
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        c.call(w);
        c.call(root);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("** Warning: ") + c.message), std::string::npos) << err;
    }
    EXPECT_EQ(w->GetFlags(), flagsBefore);
    EXPECT_EQ(root->GetFlags(), rootFlags);

    // Before Create they only set and clear their flags.
    QWindow fresh(nullptr, 0, 0, 1, 1);
    fresh.MakeRealX();
    fresh.PrefWM(true);
    fresh.PrefFullScreen();
    EXPECT_EQ(fresh.GetFlags(), QWF_REAL | QWF_PREFWM | QWF_PREFFULLSCREEN);
    fresh.MakeSoftWindow();
    fresh.PrefWM(false);
    EXPECT_EQ(fresh.GetFlags(), QWF_PREFFULLSCREEN);
}

TEST_F(Window, MoveAndSizeBeforeCreateOnlyStoreTheValues)
{
    LogWindow *root = Root();
    LogWindow w(&log, "w", root, 0, 0, 10, 10);
    EXPECT_TRUE(w.Move(30, 40));
    EXPECT_TRUE(w.Size(50, 60));
    QRect r;
    w.GetRect(r);
    EXPECT_EQ(r.x, 30);
    EXPECT_EQ(r.y, 40);
    EXPECT_EQ(w.GetWidth(), 50);
    EXPECT_EQ(w.GetHeight(), 60);
    EXPECT_EQ(w.GetCanvas()->GetOriginX(), 30);
    EXPECT_EQ(w.GetCanvas()->GetOriginY(), 40);
    EXPECT_EQ(QEventCount(), 0);
}

TEST_F(Window, MovingASoftWindowRepaintsTheAreaLeftAndTheNewArea)
{
    LogWindow *root = Root(400, 300);
    LogWindow *w = Soft("w", root, 10, 10, 20, 20);
    LogWindow *neighbour = Soft("n", root, 25, 25, 20, 20);
    Drain();

    EXPECT_TRUE(w->Move(100, 50));
    EXPECT_EQ(w->GetCanvas()->GetOriginX(), 100);
    EXPECT_EQ(w->GetCanvas()->GetOriginY(), 50);
    std::vector<QEvent> got = Drain();
    // The root (real) fans the old rectangle out to itself and to every soft window overlapping
    // it (w too, still at its old place), then w asks for its new area.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].target, root);
    EXPECT_EQ(got[0].x, 10);
    EXPECT_EQ(got[0].width, 20);
    EXPECT_EQ(got[1].target, w);
    EXPECT_EQ(got[1].x, 10);
    EXPECT_EQ(got[2].target, neighbour);
    EXPECT_EQ(got[2].x, 25);
    EXPECT_EQ(got[2].width, 5);
    EXPECT_EQ(got[2].height, 5);
    EXPECT_EQ(got[3].target, w);
    EXPECT_EQ(got[3].x, 0);
    EXPECT_EQ(got[3].width, 20);

    // Size does the same without touching the origin.
    EXPECT_TRUE(w->Size(40, 30));
    got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].target, root);
    EXPECT_EQ(got[0].x, 100);
    EXPECT_EQ(got[0].width, 20);
    EXPECT_EQ(got[2].target, w);
    EXPECT_EQ(got[2].width, 40);
    EXPECT_EQ(got[2].height, 30);
    EXPECT_EQ(w->GetCanvas()->GetOriginX(), 100);
}

TEST_F(Window, InvalidatePostsForSoftAndFansOutForReal)
{
    LogWindow *root = Root(400, 300);
    LogWindow *w = Soft("w", root, 10, 10, 20, 20);
    Drain();
    QRect part(2, 3, 4, 5);
    w->Invalidate(&part);
    w->Invalidate(nullptr);
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].target, w);
    EXPECT_EQ(got[0].x, 2);
    EXPECT_EQ(got[0].height, 5);
    EXPECT_EQ(got[1].width, 20);
    // The whole real window: its own expose, then its soft window's, which takes the place of
    // the soft window's exposes still queued.
    w->Invalidate(nullptr);
    root->Invalidate(nullptr);
    std::vector<QEvent> fan = Drain();
    ASSERT_EQ(fan.size(), 2u);
    EXPECT_EQ(fan[0].target, root);
    EXPECT_EQ(fan[0].width, 400);
    EXPECT_EQ(fan[1].target, w);
    EXPECT_EQ(fan[1].x, 10);
    got.insert(got.end(), fan.begin(), fan.end());
    for (const QEvent &e : got) {
        EXPECT_EQ(e.type, EV_EXPOSE);
        EXPECT_EQ(e.code, 0);
    }

    // Delivered, an expose paints the window and counts as handled; focus changes repaint too.
    QWindow plain(root, 0, 0, 5, 5);
    QEvent ev = Event(EV_EXPOSE, &plain);
    EXPECT_TRUE(plain.ProcessEvent(&ev));
    ev.type = EV_FOCUSIN;
    EXPECT_FALSE(plain.ProcessEvent(&ev));
    EXPECT_EQ(QEventCount(), 1);
}

TEST_F(Window, NotifyHandsTheEventToTheTargetOrPostsIt)
{
    LogWindow *root = Root();
    LogWindow *panel = Soft("panel", root, 0, 0, 100, 100);
    LogWindow *button = Soft("button", panel, 0, 0, 10, 10);
    Drain();

    QEvent ev = Event(EV_NOTIFY, button, 1, 2, 77);
    button->Notify(&ev);
    EXPECT_TRUE(log.empty());
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, EV_NOTIFY);
    EXPECT_EQ(got[0].code, 77);

    button->SetEventTarget(panel);
    button->Notify(&ev);
    EXPECT_EQ(QEventCount(), 0);
    EXPECT_EQ(log, CallLog{"panel:notify(77,1,2)"});
}

} // namespace
