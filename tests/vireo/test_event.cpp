// The event queue and the window manager's routing, without a display.
#include "wm_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

class EventQueue : public WindowFixture
{
};

TEST_F(EventQueue, KeepsOrderAndFieldsAcrossTheWrap)
{
    LogWindow *root = Root();
    // Move the indices close to the end of the ring, then post past it.
    for (int i = 0; i < 1000; i++) {
        QEvent ev = Event(EV_KEYPRESS, root);
        QPostEvent(&ev);
    }
    EXPECT_EQ(Drain().size(), 1000u);
    for (int i = 0; i < 100; i++) {
        QEvent ev = Event(EV_BUTTONPRESS, root, i, -i, i % 3 + 1);
        ev.width = i * 2;
        ev.height = 7;
        ev.tag = i + 5;
        QPostEvent(&ev);
    }
    EXPECT_EQ(QEventCount(), 100);
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; i++) {
        EXPECT_EQ(got[i].type, EV_BUTTONPRESS);
        EXPECT_EQ(got[i].x, i);
        EXPECT_EQ(got[i].y, -i);
        EXPECT_EQ(got[i].width, i * 2);
        EXPECT_EQ(got[i].height, 7);
        EXPECT_EQ(got[i].code, i % 3 + 1);
        EXPECT_EQ(got[i].rootX, i);
        EXPECT_EQ(got[i].rootY, -i);
        EXPECT_EQ(got[i].tag, i + 5);
        EXPECT_EQ(got[i].target, root);
    }
    EXPECT_FALSE(QEventsPending());
}

TEST_F(EventQueue, The1025thEventIsDroppedWithABell)
{
    LogWindow *root = Root();
    for (int i = 0; i < QEVENT_QUEUE_SIZE; i++) {
        QEvent ev = Event(EV_KEYPRESS, root, i);
        QPostEvent(&ev);
    }
    testing::internal::CaptureStderr();
    QEvent extra = Event(EV_KEYPRESS, root, 9999);
    QPostEvent(&extra);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\a");
    EXPECT_EQ(QEventCount(), QEVENT_QUEUE_SIZE);
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), (size_t)QEVENT_QUEUE_SIZE);
    EXPECT_EQ(got.front().x, 0);
    EXPECT_EQ(got.back().x, QEVENT_QUEUE_SIZE - 1);
    // Room again once the loop has taken events out.
    QPostEvent(&extra);
    EXPECT_EQ(QEventCount(), 1);
}

TEST_F(EventQueue, MotionIsCompressedOnlyForWindowsThatAskForIt)
{
    LogWindow *root = Root();
    LogWindow *a = Soft("a", root, 0, 0, 100, 100);
    LogWindow *b = Soft("b", root, 100, 0, 100, 100);
    a->CompressMotion();

    QEvent m1 = Event(EV_MOTION, a, 1, 2);
    QEvent other = Event(EV_BUTTONPRESS, a, 5, 5, 1);
    QEvent mb1 = Event(EV_MOTION, b, 1, 1);
    QEvent m2 = Event(EV_MOTION, a, 30, 40);
    m2.rootX = m2.rootY = 99;
    QEvent mb2 = Event(EV_MOTION, b, 2, 2);
    for (QEvent *ev : {&m1, &other, &mb1, &m2, &mb2})
        QPostEvent(ev);

    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    // a's first motion took the new position in its old place; its root position stayed.
    EXPECT_EQ(got[0].target, a);
    EXPECT_EQ(got[0].type, EV_MOTION);
    EXPECT_EQ(got[0].x, 30);
    EXPECT_EQ(got[0].y, 40);
    EXPECT_EQ(got[0].rootX, 1);
    EXPECT_EQ(got[1].type, EV_BUTTONPRESS);
    EXPECT_EQ(got[2].target, b);
    EXPECT_EQ(got[3].target, b);
    EXPECT_EQ(got[3].x, 2);

    // Once taken out, the next motion is queued anew.
    QPostEvent(&m1);
    QPostEvent(&m2);
    EXPECT_EQ(QEventCount(), 1);
}

TEST_F(EventQueue, PostingWithoutStorageIsIgnored)
{
    QDestroyEventQueue();
    QEvent ev = Event(EV_KEYPRESS, nullptr);
    QPostEvent(&ev);
    EXPECT_EQ(QEventCount(), 0);
    QEvent out = Event(EV_MOTION, nullptr, 3, 3);
    QNextEvent(&out); // returns at once with an empty event instead of waiting forever
    EXPECT_EQ(out.type, 0);
    QCreateEventQueue();
}

class Registry : public WindowFixture
{
};

TEST_F(Registry, SlotsAreReusedAndRemovalClearsFocusAndGrab)
{
    QWindow w1(nullptr, 0, 0, 1, 1), w2(nullptr, 0, 0, 1, 1), w3(nullptr, 0, 0, 1, 1);
    ASSERT_TRUE(wm->AddWindow(&w1));
    ASSERT_TRUE(wm->AddWindow(&w2));
    ASSERT_TRUE(wm->AddWindow(&w3));
    wm->SetFocus(&w2);
    wm->SetGrab(&w2);
    EXPECT_TRUE(wm->RemoveWindow(&w2));
    EXPECT_EQ(wm->GetFocus(), nullptr);
    EXPECT_EQ(wm->GetGrab(), nullptr);
    EXPECT_EQ(wm->GetCount(), 2);
    EXPECT_EQ(wm->GetWindow(1), &w3); // only occupied slots count
    EXPECT_EQ(wm->GetWindow(2), nullptr);
    EXPECT_EQ(wm->GetWindow(-1), nullptr);

    QWindow w4(nullptr, 0, 0, 1, 1);
    wm->AddWindow(&w4); // takes the freed slot, between w1 and w3
    EXPECT_EQ(wm->GetWindow(1), &w4);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(wm->RemoveWindow(&w2));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("was NOT found"), std::string::npos);
    for (QWindow *w : {&w1, &w3, &w4})
        wm->RemoveWindow(w);
}

TEST_F(Registry, RefusesWindowsBeyondItsCapacity)
{
    std::vector<std::unique_ptr<QWindow>> many;
    for (int i = 0; i < WindowManager::MAX_WINDOWS; i++) {
        many.emplace_back(new QWindow(nullptr, 0, 0, 1, 1));
        ASSERT_TRUE(wm->AddWindow(many.back().get()));
    }
    QWindow extra(nullptr, 0, 0, 1, 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(wm->AddWindow(&extra));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "WindowManager: max number of windows reached (1000)"),
              std::string::npos);
    EXPECT_EQ(wm->GetCount(), WindowManager::MAX_WINDOWS);
    EXPECT_FALSE(wm->IsRegistered(&extra));
    for (auto &w : many)
        wm->RemoveWindow(w.get());
}

class Routing : public WindowFixture
{
protected:
    LogWindow *root = nullptr, *panel = nullptr, *button = nullptr, *other = nullptr;

    void SetUp() override
    {
        WindowFixture::SetUp();
        root = Root();
        panel = Soft("panel", root, 10, 10, 200, 100);
        button = Soft("button", panel, 20, 20, 50, 20);
        other = Soft("other", root, 300, 10, 50, 50);
        root->handleExpose = panel->handleExpose = button->handleExpose = other->handleExpose = false;
    }

    bool Dispatch(int type, QWindow *target, int x = 0, int y = 0, int code = 0)
    {
        QEvent ev = Event(type, target, x, y, code);
        return wm->Dispatch(&ev);
    }
};

TEST_F(Routing, UnhandledEventsTravelUpToTheParentsWithTheChildsCoordinates)
{
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, button, 3, 4, 1));
    EXPECT_THAT(log, ElementsAre("button:press(1,3,4)", "panel:press(1,3,4)", "root:press(1,3,4)"));

    log.clear();
    panel->handleButtons = true;
    EXPECT_TRUE(Dispatch(EV_BUTTONRELEASE, button, 3, 4, 3));
    EXPECT_THAT(log, ElementsAre("button:release(3,3,4)", "panel:release(3,3,4)"));
}

TEST_F(Routing, OnlyInputAndNotificationsTravelUpwards)
{
    struct Case
    {
        int type;
        size_t calls; // handlers reached: the target alone, or the whole chain of three
    } cases[] = {
        {EV_KEYPRESS, 3}, {EV_KEYRELEASE, 3}, {EV_BUTTONPRESS, 3}, {EV_BUTTONRELEASE, 3},
        {EV_MOTION, 3},   {EV_DOUBLECLICK, 3}, {EV_NOTIFY, 3},     {EV_EXPOSE, 1},
        {EV_FOCUSIN, 1},  {EV_FOCUSOUT, 1},   {EV_VALUE, 1},       {EV_CLOSE, 1},
    };
    for (const Case &c : cases) {
        log.clear();
        EXPECT_FALSE(Dispatch(c.type, button, 1, 1, 0x41));
        EXPECT_EQ(log.size(), c.calls) << "type " << c.type;
    }
}

TEST_F(Routing, FocusSeesKeysAndGrabSeesPointerEventsFirst)
{
    wm->SetFocus(other);
    wm->SetGrab(other);
    Drain();

    EXPECT_FALSE(Dispatch(EV_KEYPRESS, button, 0, 0, 0x41));
    EXPECT_THAT(log, ElementsAre("other:key(65,0,0)", "button:key(65,0,0)", "panel:key(65,0,0)",
                                 "root:key(65,0,0)"));
    log.clear();
    Dispatch(EV_MOTION, button, 5, 6);
    EXPECT_EQ(log.front(), "other:motion(0,5,6)");

    log.clear();
    other->handleKeys = other->handleMotion = true;
    EXPECT_TRUE(Dispatch(EV_KEYRELEASE, button, 0, 0, 0x41));
    EXPECT_TRUE(Dispatch(EV_MOTION, button, 5, 6));
    EXPECT_THAT(log, ElementsAre("other:keyup(65,0,0)", "other:motion(0,5,6)"));

    // The focus window does not get pointer events, nor the grab window keys.
    log.clear();
    wm->ReleaseGrab();
    Dispatch(EV_BUTTONPRESS, button, 1, 1, 1);
    EXPECT_EQ(log.front(), "button:press(1,1,1)");
}

TEST_F(Routing, KeyHooksSeeKeyPressesBeforeTheTargetInSlotOrder)
{
    other->SetEventMask(EVM_KEYHOOK);
    panel->SetEventMask(EVM_KEYHOOK);
    EXPECT_FALSE(Dispatch(EV_KEYPRESS, button, 0, 0, 0x20));
    // A hook that is also on the target's way up sees the key press once, as a hook.
    EXPECT_THAT(log, ElementsAre("panel:key(32,0,0)", "other:key(32,0,0)", "button:key(32,0,0)",
                                 "root:key(32,0,0)"));

    // A disabled hook is skipped; the first hook that takes the key ends the dispatch.
    log.clear();
    panel->SetEnabled(false);
    other->handleKeys = true;
    EXPECT_TRUE(Dispatch(EV_KEYPRESS, button, 0, 0, 0x20));
    EXPECT_THAT(log, ElementsAre("other:key(32,0,0)"));

    // Key releases never go to hooks.
    log.clear();
    Dispatch(EV_KEYRELEASE, root, 0, 0, 0x20);
    EXPECT_THAT(log, ElementsAre("root:keyup(32,0,0)"));
}

TEST_F(Routing, DisabledWindowsStopTheRouteExceptForExposes)
{
    button->SetEnabled(false);
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, button, 1, 1, 1));
    EXPECT_TRUE(log.empty());

    button->SetEnabled(true);
    panel->SetEnabled(false); // a disabled parent ends the climb
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, button, 1, 1, 1));
    EXPECT_THAT(log, ElementsAre("button:press(1,1,1)"));

    log.clear();
    panel->handleExpose = true;
    EXPECT_TRUE(Dispatch(EV_EXPOSE, panel, 0, 0));
    EXPECT_THAT(log, ElementsAre("panel:expose(0,0,0,0)"));
}

TEST_F(Routing, EventsForUnknownOrVanishedTargetsAreNotDelivered)
{
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, nullptr));
    QWindow stranger(nullptr, 0, 0, 10, 10);
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, &stranger));
    EXPECT_TRUE(log.empty());

    // A grab window whose handler destroys the target: the target is not touched afterwards.
    struct Destroyer : LogWindow
    {
        using LogWindow::LogWindow;
        std::unique_ptr<QWindow> victim;
        bool Motion(int, int) override
        {
            victim.reset();
            return false;
        }
    };
    Destroyer grabber(&log, "grab", root, 0, 0, 5, 5);
    ASSERT_TRUE(grabber.Create());
    grabber.victim.reset(new LogWindow(&log, "victim", root, 0, 0, 5, 5));
    ASSERT_TRUE(grabber.victim->Create());
    QWindow *victim = grabber.victim.get();
    wm->SetGrab(&grabber);
    EXPECT_FALSE(Dispatch(EV_MOTION, victim, 1, 1));
    EXPECT_TRUE(log.empty());
    wm->ReleaseGrab();

    // A key hook that destroys the target, and a target that destroys itself: the route ends
    // there instead of reading the freed window (the sanitizer build would catch it).
    struct SelfDestroyer : LogWindow
    {
        using LogWindow::LogWindow;
        std::unique_ptr<QWindow> *owner = nullptr;
        bool KeyPress(int, int, int) override
        {
            owner->reset();
            return false;
        }
        bool ButtonPress(int, int, int) override
        {
            owner->reset();
            return false;
        }
    };
    std::unique_ptr<QWindow> target;
    auto *self = new SelfDestroyer(&log, "self", panel, 0, 0, 5, 5);
    target.reset(self);
    self->owner = &target;
    ASSERT_TRUE(self->Create());
    EXPECT_FALSE(Dispatch(EV_BUTTONPRESS, self, 1, 1, 1));
    EXPECT_EQ(target, nullptr);
    EXPECT_TRUE(log.empty()); // the panel never saw the press

    std::unique_ptr<QWindow> hookTarget(new LogWindow(&log, "ht", root, 0, 0, 5, 5));
    ASSERT_TRUE(hookTarget->Create());
    auto *hook = new SelfDestroyer(&log, "hook", root, 0, 0, 5, 5);
    std::unique_ptr<QWindow> hookOwner(hook);
    ASSERT_TRUE(hook->Create());
    hook->SetEventMask(EVM_KEYHOOK);
    hook->owner = &hookTarget;
    QWindow *ht = hookTarget.get();
    EXPECT_FALSE(Dispatch(EV_KEYPRESS, ht, 0, 0, 0x41));
    EXPECT_TRUE(log.empty());
}

TEST_F(Routing, TabCyclesTheFocusUnlessCyclingIsForbidden)
{
    panel->SetTabIndex(0);
    button->SetTabIndex(1);
    Drain();
    wm->SetFocus(panel);
    EXPECT_TRUE(Dispatch(EV_KEYPRESS, panel, 0, 0, 9));
    EXPECT_EQ(wm->GetFocus(), button);
    EXPECT_TRUE(Dispatch(EV_KEYPRESS, button, 0, 0, 0x10009));
    EXPECT_EQ(wm->GetFocus(), panel);

    // With cycling forbidden a plain window leaves TAB unhandled, so it reaches the parents.
    wm->SetFlags(WMF_NOFOCUSCYCLE);
    log.clear();
    EXPECT_FALSE(Dispatch(EV_KEYPRESS, button, 0, 0, 9));
    EXPECT_EQ(wm->GetFocus(), panel);
    EXPECT_EQ(log.back(), "root:key(9,0,0)");
}

class TabOrder : public WindowFixture
{
protected:
    LogWindow *root = nullptr;
    std::vector<LogWindow *> w;

    void SetUp() override
    {
        WindowFixture::SetUp();
        root = Root();
        // Slot order: root, then w[0] .. w[5].
        const int index[] = {2, 0, 2, -1, 5, 0};
        for (int i = 0; i < 6; i++) {
            w.push_back(Soft(("w" + std::to_string(i)).c_str(), root, 0, 0, 10, 10));
            w.back()->SetTabIndex(index[i]);
        }
    }
};

TEST_F(TabOrder, FirstLastNextPrevWithEqualAndNegativeIndices)
{
    wm->FocusFirst(); // index 0: w1 and w5, the first in slot order wins
    EXPECT_EQ(wm->GetFocus(), w[1]);
    wm->FocusNext(); // smallest index above 0: w0 (2) before w2 (2)
    EXPECT_EQ(wm->GetFocus(), w[0]);
    wm->FocusNext(); // equal indices are skipped: from 2 straight to 5
    EXPECT_EQ(wm->GetFocus(), w[4]);
    wm->FocusNext(); // nothing above 5: back to the first
    EXPECT_EQ(wm->GetFocus(), w[1]);
    wm->FocusPrev(); // nothing below 0 (and above -1): the last
    EXPECT_EQ(wm->GetFocus(), w[4]);
    wm->FocusPrev();
    EXPECT_EQ(wm->GetFocus(), w[0]);
    wm->FocusLast();
    EXPECT_EQ(wm->GetFocus(), w[4]);
    EXPECT_EQ(wm->MaxTabIndex(), 5);

    // Without focus, Prev goes to the last; disabled windows never take part.
    wm->SetFocus(nullptr);
    w[4]->SetEnabled(false);
    wm->FocusPrev();
    EXPECT_EQ(wm->GetFocus(), w[0]);
    wm->SetFocus(nullptr);
    wm->FocusNext();
    EXPECT_EQ(wm->GetFocus(), w[1]);
}

TEST_F(TabOrder, NothingChangesWhenNoWindowQualifies)
{
    for (LogWindow *x : w)
        x->ClearTabIndex();
    wm->SetFocus(root);
    for (auto step : {&WindowManager::FocusFirst, &WindowManager::FocusLast,
                      &WindowManager::FocusNext, &WindowManager::FocusPrev}) {
        (wm.get()->*step)();
        EXPECT_EQ(wm->GetFocus(), root);
    }
    EXPECT_EQ(wm->MaxTabIndex(), -1);
    w[3]->SetTabIndex(-2); // goes last: with every index -1 that is 0
    EXPECT_EQ(w[3]->GetTabIndex(), 0);
    w[2]->SetTabIndex(-2);
    EXPECT_EQ(w[2]->GetTabIndex(), 1);
}

TEST_F(TabOrder, AFocusChangePostsFocusOutThenFocusIn)
{
    Drain();
    wm->SetFocus(w[0]);
    wm->SetFocus(w[0]); // no change, no events
    wm->SetFocus(w[1]);
    wm->SetFocus(nullptr);
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, EV_FOCUSIN);
    EXPECT_EQ(got[0].target, w[0]);
    EXPECT_EQ(got[1].type, EV_FOCUSOUT);
    EXPECT_EQ(got[1].target, w[0]);
    EXPECT_EQ(got[2].type, EV_FOCUSIN);
    EXPECT_EQ(got[2].target, w[1]);
    EXPECT_EQ(got[3].type, EV_FOCUSOUT);
    EXPECT_EQ(got[3].target, w[1]);
    // Removing the focus window drops the focus without an event.
    wm->SetFocus(w[2]);
    Drain();
    wm->RemoveWindow(w[2]);
    EXPECT_EQ(wm->GetFocus(), nullptr);
    EXPECT_EQ(QEventCount(), 0);
    wm->AddWindow(w[2]);
}

class Picking : public WindowFixture
{
};

TEST_F(Picking, FindWindowAtChoosesTheSmallestEnabledWindow)
{
    // The root sits at (500, 300) on the screen but counts as (0, 0) in its own client area.
    LogWindow *root = Root(640, 480, 500, 300);
    LogWindow *panel = Soft("panel", root, 10, 10, 200, 100);
    LogWindow *button = Soft("button", panel, 20, 20, 50, 20);
    LogWindow *twinA = Soft("twinA", root, 300, 300, 10, 10);
    LogWindow *twinB = Soft("twinB", root, 305, 305, 10, 10);
    uintptr_t h = root->GetXWindow()->GetHandle();

    struct Case
    {
        int x, y;
        QWindow *expect;
    } cases[] = {
        {25, 25, button},   {20, 20, button},  {69, 39, button},  {70, 39, panel},
        {15, 15, panel},    {209, 109, panel}, {210, 10, root},   {0, 0, root},
        {639, 479, root},   {640, 0, nullptr}, {-1, 5, nullptr},  {307, 307, twinA},
        {312, 312, twinB},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wm->FindWindowAt(h, c.x, c.y), c.expect) << c.x << "," << c.y;

    button->SetEnabled(false);
    EXPECT_EQ(wm->FindWindowAt(h, 25, 25), panel);
    // Another native window's handle finds nothing here.
    EXPECT_EQ(wm->FindWindowAt(h + 1, 25, 25), nullptr);
    EXPECT_EQ(wm->FindRealWindow(h), root);
    EXPECT_EQ(wm->FindRealWindow(h + 1), nullptr);
}

class Exposing : public WindowFixture
{
};

TEST_F(Exposing, ARealWindowsExposeFansOutToOverlappingSoftWindowsClipped)
{
    LogWindow *root = Root(400, 300);
    LogWindow *a = Soft("a", root, 10, 10, 100, 50);
    LogWindow *b = Soft("b", a, 50, 40, 100, 100);
    LogWindow *far = Soft("far", root, 300, 200, 50, 50);
    (void)far;
    Drain();

    QEvent ev = Event(EV_EXPOSE, root, 0, 0);
    ev.width = 120;
    ev.height = 100;
    ev.code = 7;
    wm->Expose(&ev);
    std::vector<QEvent> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].target, root);
    EXPECT_EQ(got[0].code, 7);
    EXPECT_EQ(got[0].width, 120);
    EXPECT_EQ(got[1].target, a); // slot order: the parent before its child
    EXPECT_EQ(got[1].x, 10);
    EXPECT_EQ(got[1].width, 100);
    EXPECT_EQ(got[1].height, 50);
    EXPECT_EQ(got[1].code, 0);
    EXPECT_EQ(got[2].target, b);
    EXPECT_EQ(got[2].x, 50);
    EXPECT_EQ(got[2].y, 40);
    EXPECT_EQ(got[2].width, 70);
    EXPECT_EQ(got[2].height, 60);
    for (const QEvent &e : got)
        EXPECT_EQ(e.type, EV_EXPOSE);
}

} // namespace
