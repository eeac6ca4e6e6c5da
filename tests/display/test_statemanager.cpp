// The application's 3D view, effect managers and state manager as QApp::Create builds them, and
// the state manager's tape: record, playback, step back and forward.
#include <gtest/gtest.h>

#include "support/testfs.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/file.h"
#include "vireo/statemanager.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// The X header last: its macros clash with window method names.
#include <X11/Xlib.h>

namespace {

class ScratchDir : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The tape and the log land in a scratch directory.
        scratch.reset(new testfs::TempDir("lacquer_statemgr_"));
        ASSERT_FALSE(scratch->Path().empty());
        ASSERT_EQ(chdir(scratch->Path().c_str()), 0);
        // Each application closes its display connection; one more held for the whole run keeps
        // the server from resetting between tests.
        keepAlive = XOpenDisplay(nullptr);
        ASSERT_NE(keepAlive, nullptr) << "needs an X display";
    }
    void TearDown() override
    {
        if (keepAlive)
            XCloseDisplay(keepAlive);
        scratch.reset();
    }
    std::unique_ptr<testfs::TempDir> scratch;
    Display *keepAlive = nullptr;
};

::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new ScratchDir);

QRect smallShell(0, 0, 800, 700);

std::vector<std::string> trail; // enter/start/leave hooks in call order
int closeSeen = 0;

void Enter(QState *s) { trail.push_back(std::string("enter ") + s->name); }
void Start(QState *s) { trail.push_back(std::string("start ") + s->name); }
void Leave(QState *s) { trail.push_back(std::string("leave ") + s->name); }

bool TakeClose(QEvent *ev)
{
    if (ev->type == EV_CLOSE) {
        closeSeen++;
        return true;
    }
    return false;
}

class AppParts : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete app;
        app = nullptr;
        trail.clear();
        closeSeen = 0;
    }
    QApp *Make(int flags, QRect *shellRect = &smallShell, QRect *viewRect = nullptr)
    {
        app = new QApp("statemgr");
        app->SetShellRect(shellRect);
        app->SetViewRect(viewRect);
        app->SetCreationFlags(flags);
        return app;
    }
    QApp *app = nullptr;
};

QState stA = {nullptr, Start, Enter, Leave, "alpha"};
QState stB = {nullptr, Start, Enter, Leave, "beta"};
QState stC = {nullptr, Start, Enter, Leave, "gamma"};
QState stX = {nullptr, nullptr, nullptr, nullptr, "not-in-the-list"};

} // namespace

TEST_F(AppParts, DefaultViewAndItsCompanions)
{
    Make(NO_STATEMANAGER, nullptr)->Create();
    QRect r;
    app->GetShell()->GetRect(r);
    EXPECT_EQ(r.width, 1280);
    EXPECT_EQ(r.height, 1024);

    QBC *view = app->GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->ClassName(), "bc");
    view->GetRect(r);
    EXPECT_EQ(r.x, 45);
    EXPECT_EQ(r.y, 45);
    EXPECT_EQ(r.width, 768);
    EXPECT_EQ(r.height, 576);
    EXPECT_TRUE(view->IsRealX());
    EXPECT_EQ(view->GetParent(), app->GetShell());
    EXPECT_EQ(view->GetCanvas()->GetDrawBuffer(), 1);
    view->GetFrame()->GetRect(r);
    EXPECT_EQ(r.x, 43);
    EXPECT_EQ(r.width, 772);

    for (int i = 0; i < 3; i++) {
        ASSERT_NE(app->GetFxManager(i), nullptr);
        EXPECT_STREQ(app->GetFxManager(i)->ClassName(), "fxmanager");
    }
    ASSERT_NE(app->GetGelList(), nullptr);
    EXPECT_EQ(app->GetFxManager(0)->GetGelList(), app->GetGelList());
    EXPECT_EQ(app->GetGelList()->GetCanvas(), view->GetCanvas());
    EXPECT_EQ(app->GetStateManager(), nullptr);
    view->Paint(nullptr); // marks the (empty) gel list
    view->Swap();
}

TEST_F(AppParts, ConfiguredViewKeepsItsSizeAndAsksForAccumulation)
{
    QRect vr(10, 10, 300, 200);
    Make(NO_STATEMANAGER, &smallShell, &vr);
    app->PrefAccumBuffer(true);
    app->Create();
    QRect r;
    app->GetView()->GetRect(r);
    EXPECT_EQ(r.width, 300);
    EXPECT_EQ(r.height, 200);
    ASSERT_NE(app->GetView()->GetXWindow(), nullptr);
    EXPECT_TRUE(app->GetView()->GetXWindow()->GetFlags() & XWF_ACCUM);
    // Too late once the view exists.
    app->PrefAccumBuffer(false);
    EXPECT_TRUE(app->GetCreationFlags() & PREF_ACCUM);
}

TEST_F(AppParts, HandledCloseDoesNotEndTheProgram)
{
    Make(NO_VIEW | NO_STATEMANAGER)->Create();
    app->SetEventProc(TakeClose);
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = EV_CLOSE;
    ev.target = app->GetShell();
    QPostEvent(&ev);
    EXPECT_EQ(app->RunOnce(), RUN_HANDLED);
    EXPECT_EQ(closeSeen, 1);
}

TEST_F(AppParts, StateManagerWindowAndButtons)
{
    Make(NO_VIEW)->Create();
    QStateManager *sm = app->GetStateManager();
    ASSERT_NE(sm, nullptr);
    EXPECT_STREQ(sm->ClassName(), "statemanager");
    QRect r;
    sm->GetRect(r);
    EXPECT_EQ(r.x, 45);
    EXPECT_EQ(r.y, 634);
    EXPECT_EQ(r.width, 150);
    EXPECT_EQ(r.height, 40);
    sm->Paint(nullptr);
    // Columns from the left: rewind, reverse, play, forward, each 150 / 4 wide.
    const int order[4] = {1, 3, 0, 2};
    for (int col = 0; col < 4; col++) {
        QButton *b = sm->GetButton(order[col]);
        ASSERT_NE(b, nullptr);
        b->GetRect(r);
        EXPECT_EQ(r.x, 45 + col * 37) << col;
        EXPECT_EQ(r.y, 634);
        EXPECT_EQ(r.width, 37);
        EXPECT_EQ(r.height, 40);
        EXPECT_EQ(b->GetParent(), app->GetShell());
    }
    app->Pump();
}

TEST_F(AppParts, TapeRecordsPlaysBackAndStepsBack)
{
    Make(NO_VIEW)->Create();
    QStateManager *sm = app->GetStateManager();
    ASSERT_NE(sm, nullptr);
    sm->AddState(&stA);
    sm->AddState(&stB);
    sm->AddState(&stC);
    EXPECT_EQ(sm->FindState("beta"), &stB);
    EXPECT_EQ(sm->FindState("delta"), nullptr);

    sm->SetState(&stA);
    sm->SetState(&stB);
    sm->SetState(&stC);
    EXPECT_EQ(sm->GetRecordCount(), 3);
    // Three records of 32 name bytes and a 4-byte start offset.
    EXPECT_EQ(sm->GetTape()->Tell(), 3 * 36);
    EXPECT_EQ(trail.front(), "enter alpha");
    EXPECT_EQ(trail[1], "leave alpha");

    trail.clear();
    sm->StepBack();
    EXPECT_EQ(sm->GetState(), &stB);
    EXPECT_EQ(sm->GetTape()->Tell(), 2 * 36);
    EXPECT_EQ(trail, (std::vector<std::string>{"enter beta", "start beta"}));
    sm->StepBack();
    EXPECT_EQ(sm->GetState(), &stA);
    // At the first record there is nothing before it: playing it again is all that happens.
    sm->StepBack();
    EXPECT_EQ(sm->GetState(), &stA);

    sm->StepForward();
    EXPECT_EQ(sm->GetState(), &stB);
    sm->StepForward();
    EXPECT_EQ(sm->GetState(), &stC);
    sm->StepForward(); // at the end: nothing
    EXPECT_EQ(sm->GetState(), &stC);

    // The recorder buttons reach the state manager through the loop.
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = EV_NOTIFY;
    ev.target = sm->GetButton(3); // reverse
    QPostEvent(&ev);
    app->Pump();
    EXPECT_EQ(sm->GetState(), &stB);
    ev.target = sm->GetButton(0); // play
    QPostEvent(&ev);
    app->Pump();
    EXPECT_EQ(sm->GetState(), &stC);
}

TEST_F(AppParts, UnknownRecordedNameStopsPlayback)
{
    Make(NO_VIEW)->Create();
    QStateManager *sm = app->GetStateManager();
    sm->AddState(&stA);
    sm->AddState(&stB);
    sm->SetState(&stA);
    sm->SetState(&stX);
    sm->SetState(&stB);
    // Back from the end lands on the unknown record: playback refuses it.
    sm->StepBack();
    EXPECT_EQ(sm->GetState(), &stB);
    EXPECT_FALSE(sm->Playback(true));

    // A tape cut inside a name: the part read is the name in the message, and nothing breaks.
    QFile *tape = sm->GetTape();
    tape->Seek(0, 1);
    int32_t end = tape->Tell();
    tape->Seek(end - 10, 0);
    EXPECT_FALSE(sm->Playback(false));
}

namespace {

int savedCounter = 0;
int loaded = -1;

void SaveCounter(QFile *tape)
{
    int32_t v = ++savedCounter;
    tape->Write(&v, 4);
}

void LoadCounter(QFile *tape)
{
    int32_t v = 0;
    tape->Read(&v, 4);
    loaded = v;
}

} // namespace

TEST_F(AppParts, TapeHooksCarryExtraData)
{
    Make(NO_VIEW)->Create();
    QStateManager *sm = app->GetStateManager();
    sm->AddState(&stA);
    sm->AddState(&stB);
    sm->SetTapeHooks(LoadCounter, SaveCounter);
    savedCounter = 0;
    sm->SetState(&stA);
    sm->SetState(&stB);
    sm->SetState(&stA);
    EXPECT_EQ(sm->GetTape()->Tell(), 3 * 40);
    sm->StepBack();
    EXPECT_EQ(sm->GetState(), &stB);
    EXPECT_EQ(loaded, 2);
    // Playback that stays keeps the position on the record.
    int32_t pos = sm->GetTape()->Tell();
    EXPECT_TRUE(sm->Playback(true));
    EXPECT_EQ(sm->GetTape()->Tell(), pos);
    EXPECT_EQ(loaded, 3);
}
