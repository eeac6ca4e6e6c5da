// Widgets driven through posted events on a real root window, plus one real-input smoke test.
#include <gtest/gtest.h>

#include "support/testfs.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/dialog.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/platform/platform.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"
#include "vireo/canvas.h"

#include "vireo/gl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

QApp *app = nullptr;
QRect shellRect(0, 0, 800, 600);

// The widget events nobody took: what reached the program's event callback.
std::vector<QEvent> seen;

bool RecordEvent(QEvent *ev)
{
    if (ev->type == EV_NOTIFY || ev->type == EV_VALUE || ev->type == EV_CLOSE) {
        seen.push_back(*ev);
        return true;
    }
    return false;
}

class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        scratch.reset(new testfs::TempDir("lacquer_widgets_"));
        ASSERT_FALSE(scratch->Path().empty());
        ASSERT_EQ(chdir(scratch->Path().c_str()), 0);
        app = new QApp("widgets");
        app->SetShellRect(&shellRect);
        app->SetCreationFlags(NO_VIEW | NO_STATEMANAGER);
        app->Create();
        app->SetEventProc(RecordEvent);
    }
    void TearDown() override
    {
        delete app;
        app = nullptr;
        scratch.reset();
    }
    std::unique_ptr<testfs::TempDir> scratch;
};

::testing::Environment *const env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

void Drain()
{
    app->Pump();
}

void Post(int type, QWindow *target, int x = 0, int y = 0, int code = 0)
{
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.target = target;
    ev.x = x;
    ev.y = y;
    ev.code = code;
    QPostEvent(&ev);
}

int Count(int type, QWindow *target)
{
    int n = 0;
    for (const QEvent &e : seen)
        if (e.type == type && e.target == target)
            n++;
    return n;
}

class Widgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Drain();
        seen.clear();
        app->GetWindowManager()->SetFocus(nullptr);
        Drain();
    }
    QWindow *Root() { return app->GetShell(); }
};

} // namespace

TEST_F(Widgets, ButtonClicksOnlyWhenReleasedInside)
{
    QButton b(Root(), QRect(20, 20, 80, 24), "Press");
    Drain();

    // Press, drag out, release outside: no click.
    Post(EV_BUTTONPRESS, &b, 10, 10, 1);
    Drain();
    EXPECT_EQ(b.GetState(), BUTTON_DOWN);
    EXPECT_EQ(app->GetWindowManager()->GetGrab(), &b);
    Post(EV_MOTION, &b, 200, 10);
    Drain();
    EXPECT_EQ(b.GetState(), BUTTON_DOWN_OUT);
    Post(EV_BUTTONRELEASE, &b, 200, 10, 1);
    Drain();
    EXPECT_EQ(b.GetState(), BUTTON_UP);
    EXPECT_EQ(app->GetWindowManager()->GetGrab(), nullptr);
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);

    // Press, drag out and back in, release: one click.
    Post(EV_BUTTONPRESS, &b, 10, 10, 1);
    Post(EV_MOTION, &b, -5, 10);
    Post(EV_MOTION, &b, 40, 12);
    Post(EV_BUTTONRELEASE, &b, 40, 12, 1);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 1);

    // The right button does nothing and is passed on.
    EXPECT_FALSE(b.ButtonPress(3, 10, 10));
    EXPECT_EQ(b.GetState(), BUTTON_UP);
}

TEST_F(Widgets, EnterOnFocusedButtonAndShortcutKeyClick)
{
    QButton a(Root(), QRect(20, 60, 80, 24), "A");
    QButton b(Root(), QRect(120, 60, 80, 24), "B");
    b.SetShortcut('B');
    Drain();

    app->GetWindowManager()->SetFocus(&a);
    Drain();
    Post(EV_KEYPRESS, &a, 0, 0, 13);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &a), 1);
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);

    // Enter on a button without the focus does nothing; its shortcut clicks it from anywhere.
    EXPECT_FALSE(b.KeyPress(13, 0, 0));
    Post(EV_KEYPRESS, &a, 0, 0, 'B');
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 1);
    EXPECT_EQ(Count(EV_NOTIFY, &a), 1);

    // With the pass-key flag the key is clicked and still reported as not consumed.
    b.SetPassKey(true);
    EXPECT_FALSE(b.KeyPress('B', 0, 0));
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 2);
}

// One key press clicks a pass-key button once, though the button is the focus window, a key
// hook and the event's target at the same time.
TEST_F(Widgets, PassKeyButtonClicksOncePerKeyPress)
{
    QButton ok(Root(), QRect(20, 60, 80, 24), "OK");
    ok.SetShortcut(13);
    ok.SetPassKey(true);
    Drain();
    app->GetWindowManager()->SetFocus(&ok);
    Drain();
    Post(EV_KEYPRESS, &ok, 0, 0, 13);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &ok), 1);
    // Its shortcut pressed elsewhere: once as well.
    app->GetWindowManager()->SetFocus(nullptr);
    Post(EV_KEYPRESS, Root(), 0, 0, 13);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &ok), 2);
}

TEST_F(Widgets, RadioClickClearsOnlyItsOwnGroup)
{
    int g1, g2;
    QRadio r1(Root(), QRect(20, 100, 100, 16), "one", &g1);
    QRadio r2(Root(), QRect(20, 120, 100, 16), "two", &g1);
    QRadio r3(Root(), QRect(20, 140, 100, 16), "three", &g2);
    r2.SetSelected(true);
    r3.SetSelected(true);
    Drain();

    Post(EV_BUTTONPRESS, &r1, 3, 3, 1);
    Post(EV_BUTTONRELEASE, &r1, 500, 500, 1); // where the pointer is does not matter
    Drain();
    EXPECT_TRUE(r1.IsSelected());
    EXPECT_FALSE(r2.IsSelected());
    EXPECT_TRUE(r3.IsSelected());
    EXPECT_EQ(Count(EV_NOTIFY, &r1), 1);
    // A release without a press does nothing.
    EXPECT_FALSE(r2.ButtonRelease(1, 0, 0));
    // No key clicks a radio button.
    EXPECT_FALSE(r2.KeyPress(9, 0, 0));
}

TEST_F(Widgets, LabelSizesToItsLines)
{
    QLabel one(Root(), QRect(300, 20, 1, 1), "Hello");
    QLabel three(Root(), QRect(300, 60, 1, 1), "a\nbb\nccc");
    const QFont *f = app->GetFont();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(one.GetHeight(), f->GetHeight());
    EXPECT_EQ(one.GetWidth(), f->GetWidth("Hello"));
    EXPECT_EQ(three.GetHeight(), 3 * f->GetHeight());
    // A picture that does not load is replaced by a blank 10 x 10 bitmap.
    QLabel pic(Root(), QRect(300, 120, 1, 1), "no/such/image.tga", LABEL_IMAGE);
    EXPECT_EQ(pic.GetWidth(), 10);
    EXPECT_EQ(pic.GetHeight(), 10);
    Drain();
    Post(EV_BUTTONPRESS, &one, 1, 1, 1);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &one), 1);
}

TEST_F(Widgets, TitleBarCloseBoxClosesTheDialog)
{
    QDialog *dlg = new QDialog(Root(), QRect(200, 200, 300, 200), "Chooser");
    Drain();
    QTitleBar *bar = dlg->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWidth(), 296);
    QButton *close = bar->GetCloseButton();
    Post(EV_BUTTONPRESS, close, 5, 5, 1);
    Post(EV_BUTTONRELEASE, close, 5, 5, 1);
    Drain();
    EXPECT_EQ(Count(EV_CLOSE, dlg), 1);
    EXPECT_EQ(Count(EV_NOTIFY, bar), 0);
    EXPECT_EQ(Count(EV_NOTIFY, close), 0);
    delete dlg;
    Drain();
}

TEST_F(Widgets, DialogDisablesOtherWindowsAndGivesFocusBack)
{
    QButton b(Root(), QRect(20, 300, 80, 24), "Behind");
    Drain();
    app->GetWindowManager()->SetFocus(&b);
    Drain();

    QDialog *dlg = new QDialog(Root(), QRect(200, 200, 300, 200), "Modal");
    QButton *ok = new QButton(dlg, QRect(20, 100, 60, 24), "OK");
    Drain();
    EXPECT_FALSE(b.IsEnabled());
    EXPECT_FALSE(Root()->IsEnabled());
    EXPECT_TRUE(ok->IsEnabled());
    // The dialog has the keys while it is open; a disabled window gets none, not even as the
    // focus window.
    EXPECT_EQ(app->GetWindowManager()->GetFocus(), dlg);
    Post(EV_KEYPRESS, &b, 0, 0, 13);
    Drain();
    app->GetWindowManager()->SetFocus(&b);
    Post(EV_KEYPRESS, &b, 0, 0, 13);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);

    Post(EV_BUTTONPRESS, &b, 5, 5, 1);
    Post(EV_BUTTONRELEASE, &b, 5, 5, 1);
    Post(EV_BUTTONPRESS, ok, 5, 5, 1);
    Post(EV_BUTTONRELEASE, ok, 5, 5, 1);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);
    EXPECT_EQ(Count(EV_NOTIFY, ok), 1);
    EXPECT_EQ(app->GetWindowManager()->GetFocus(), ok);

    // OK took the focus by its click; it goes back when the dialog does.
    delete ok;
    delete dlg;
    Drain();
    EXPECT_TRUE(b.IsEnabled());
    EXPECT_TRUE(Root()->IsEnabled());
    EXPECT_EQ(app->GetWindowManager()->GetFocus(), &b);
    Post(EV_BUTTONPRESS, &b, 5, 5, 1);
    Post(EV_BUTTONRELEASE, &b, 5, 5, 1);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 1);
}

namespace {

// Counts what the scroll bar hands to the list box.
class CountingListBox : public QListBox
{
public:
    using QListBox::QListBox;
    bool ProcessEvent(QEvent *ev) override
    {
        if (ev->target == GetScrollBar())
            fromScrollBar++;
        return QListBox::ProcessEvent(ev);
    }
    int fromScrollBar = 0;
};

} // namespace

namespace {

// The front buffer of a real window's area, RGB rows from the top.
struct Pixels
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char *At(int x, int y) const { return &rgba[((size_t)(h - 1 - y) * w + x) * 4]; }
    int Count(int x0, int y0, int x1, int y1, bool (*pred)(const unsigned char *)) const
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};

Pixels ReadFront(QWindow *real)
{
    Pixels p;
    p.w = real->GetWidth();
    p.h = real->GetHeight();
    p.rgba.resize((size_t)p.w * p.h * 4);
    real->GetCanvas()->Select();
    glFinish();
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.w, p.h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    return p;
}

bool White(const unsigned char *p)
{
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

QDialog *forwardTo = nullptr;

// An event callback that hands everything nobody took to a dialog, as modal dialogs' loops do.
bool ForwardToDialog(QEvent *ev)
{
    RecordEvent(ev);
    if (forwardTo)
        forwardTo->ProcessEvent(ev);
    return false;
}

} // namespace

// The repaint of a list's scroll bar that travels on to the dialog must not clear the dialog
// over the list drawn before it.
TEST_F(Widgets, ChildRepaintNeverClearsTheParent)
{
    QDialog *dlg = new QDialog(Root(), QRect(100, 100, 300, 260), "Lists");
    QListBox *list = new QListBox(dlg, QRect(10, 40, 120, 200));
    list->AddString("first");
    list->AddString("second");
    forwardTo = dlg;
    app->SetEventProc(ForwardToDialog);
    dlg->Invalidate(nullptr);
    Drain();
    // The scroll bar's own repaint, after the list has been drawn.
    QEvent ev = {};
    ev.type = EV_EXPOSE;
    ev.width = 17;
    ev.height = 196;
    ev.target = list->GetScrollBar();
    QPostEvent(&ev);
    Drain();
    Pixels px = ReadFront(dlg);
    forwardTo = nullptr;
    app->SetEventProc(RecordEvent);
    // The list's white inside (left of its scroll bar) is there, and so is the title bar.
    EXPECT_GT(px.Count(14, 44, 110, 236, White), 80 * 150);
    auto titleBlue = [](const unsigned char *p) { return p[2] > p[0] + 60 && p[1] > p[0] + 15; };
    EXPECT_GT(px.Count(4, 4, 280, 16, +titleBlue), 200 * 10);
    delete list;
    delete dlg;
    Drain();
}

// An entry wider than its list stops at the list's edge instead of running over the scroll bar.
TEST_F(Widgets, LongListEntriesStayInsideTheBox)
{
    const int fh = app->GetFont()->GetHeight();
    QListBox shortOnes(Root(), QRect(20, 300, 100, 6 * fh + 8));
    QListBox longOne(Root(), QRect(200, 300, 100, 6 * fh + 8));
    for (QListBox *lb : {&shortOnes, &longOne}) {
        lb->AddString("a");
        lb->AddString(lb == &longOne ? "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW" : "b");
        lb->AddString("c");
    }
    Drain();
    for (QListBox *lb : {&shortOnes, &longOne}) {
        QScrollBar *sb = lb->GetScrollBar();
        sb->GetFirstButton()->Paint(nullptr);
        sb->GetSecondButton()->Paint(nullptr);
        sb->GetProp()->Paint(nullptr);
        lb->Paint(nullptr);
    }
    Pixels px = ReadFront(Root());
    // From the list's inner right edge to past the box: the same pixels in both.
    int differ = 0;
    for (int y = 300; y < 300 + 6 * fh + 8; y++)
        for (int x = 100 - 19 - 4; x < 100; x++)
            differ += memcmp(px.At(20 + x, y), px.At(200 + x, y), 3) != 0;
    EXPECT_EQ(differ, 0);
}

TEST_F(Widgets, ListBoxGrowsAndSizesItsKnob)
{
    const int fh = app->GetFont()->GetHeight();
    // Ten visible lines.
    QListBox lb(Root(), QRect(400, 20, 200, 10 * fh + 8), 0);
    ASSERT_EQ(lb.GetVisible(), 10);
    QProp *prop = lb.GetScrollBar()->GetProp();
    // Empty: nothing to scroll, so no range and a knob filling the track.
    EXPECT_EQ(prop->GetMaximum(), 0);
    EXPECT_EQ(prop->GetKnobSize(), 100);

    char name[16];
    for (int i = 0; i < 5; i++) {
        snprintf(name, sizeof(name), "item %d", i);
        ASSERT_TRUE(lb.AddString(name));
    }
    // Fewer items than lines: range (0, 0) and a knob filling the track.
    EXPECT_EQ(prop->GetMinimum(), 0);
    EXPECT_EQ(prop->GetMaximum(), 0);
    EXPECT_EQ(prop->GetKnobSize(), 100);

    for (int i = 5; i < 11; i++) {
        snprintf(name, sizeof(name), "item %d", i);
        ASSERT_TRUE(lb.AddString(name));
    }
    EXPECT_EQ(lb.GetCount(), 11);
    EXPECT_EQ(lb.GetCapacity(), 20);
    for (int i = 0; i < 11; i++) {
        snprintf(name, sizeof(name), "item %d", i);
        EXPECT_STREQ(lb.GetItemText(i), name);
    }

    for (int i = 11; i < 30; i++)
        ASSERT_TRUE(lb.AddString("more"));
    EXPECT_EQ(lb.GetCapacity(), 30);
    EXPECT_EQ(prop->GetKnobSize(), 33);
    EXPECT_EQ(prop->GetPageStep(), 16);
    EXPECT_EQ(prop->GetMaximum(), 20);
}

TEST_F(Widgets, ListBoxSelectionByClicks)
{
    const int fh = app->GetFont()->GetHeight();
    CountingListBox lb(Root(), QRect(400, 20, 200, 10 * fh + 8), 0);
    for (int i = 0; i < 3; i++)
        lb.AddString("line");
    Drain();

    // Item 1's row; items start 4 pixels in.
    Post(EV_BUTTONPRESS, &lb, 10, 4 + fh + 2, 1);
    Drain();
    EXPECT_EQ(lb.GetSelected(), 1);
    EXPECT_EQ(Count(EV_NOTIFY, &lb), 1);
    Post(EV_BUTTONPRESS, &lb, 10, 4 + 2 * fh + 2, 1);
    Drain();
    EXPECT_EQ(lb.GetSelected(), 2);
    EXPECT_FALSE(lb.IsItemSelected(1));

    // Below the last item: nothing changes, no event.
    seen.clear();
    Post(EV_BUTTONPRESS, &lb, 10, 4 + 6 * fh, 1);
    Drain();
    EXPECT_EQ(lb.GetSelected(), 2);
    EXPECT_EQ(Count(EV_NOTIFY, &lb), 0);

    // Select ignores indices outside the list.
    lb.Select(-1);
    lb.Select(3);
    EXPECT_EQ(lb.GetSelected(), 2);

    // The up arrow at value 0 keeps 0 but still tells the list box.
    QButton *up = lb.GetScrollBar()->GetFirstButton();
    Post(EV_BUTTONPRESS, up, 2, 2, 1);
    Post(EV_BUTTONRELEASE, up, 2, 2, 1);
    Drain();
    EXPECT_EQ(lb.GetScrollBar()->GetProp()->GetValue(), 0);
    EXPECT_EQ(lb.fromScrollBar, 1);
    EXPECT_EQ(lb.GetTop(), 0);
}

TEST_F(Widgets, ListBoxMultipleSelection)
{
    QListBox lb(Root(), QRect(400, 20, 200, 100), LISTBOX_MULTI);
    lb.AddString("a");
    lb.AddString("b");
    lb.Select(0);
    lb.Select(1);
    EXPECT_TRUE(lb.IsItemSelected(0));
    EXPECT_TRUE(lb.IsItemSelected(1));
    lb.ClearSelection();
    EXPECT_EQ(lb.GetSelected(), -1);
    Drain();
}

TEST_F(Widgets, PropDragClampsAndReportsOnlyKnobMoves)
{
    // Track 100 high, knob 50 % (50 pixels), range 0..10: a value step is 5 pixels.
    QProp prop(Root(), QRect(700, 20, 16, 100), PROP_VERTICAL, 0);
    prop.SetRange(0, 10);
    Drain();
    QRect k;
    prop.KnobRect(k);
    EXPECT_EQ(k.y, 0);
    EXPECT_EQ(k.height, 50);

    Post(EV_BUTTONPRESS, &prop, 8, 10, 1);
    Drain();
    EXPECT_TRUE(prop.IsDragging());
    EXPECT_EQ(app->GetWindowManager()->GetGrab(), &prop);

    Post(EV_MOTION, &prop, 8, 12); // 2 pixels: value stays 0, knob does not move
    Drain();
    EXPECT_EQ(prop.GetValue(), 0);
    EXPECT_EQ(Count(EV_VALUE, &prop), 0);

    Post(EV_MOTION, &prop, 8, 16); // 6 pixels: value 1, knob at 5
    Drain();
    EXPECT_EQ(prop.GetValue(), 1);
    EXPECT_EQ(Count(EV_VALUE, &prop), 1);

    Post(EV_MOTION, &prop, 8, 500); // far past the end
    Drain();
    EXPECT_EQ(prop.GetValue(), 10);
    prop.KnobRect(k);
    EXPECT_EQ(k.y, 50);
    EXPECT_EQ(Count(EV_VALUE, &prop), 2);

    Post(EV_BUTTONRELEASE, &prop, 8, 500, 1);
    Drain();
    EXPECT_FALSE(prop.IsDragging());
    ASSERT_EQ(Count(EV_NOTIFY, &prop), 1);
    EXPECT_EQ(seen.back().code, 10);

    // A click on the track above the knob pages back.
    prop.SetProportion(1, 2); // 50 %, page 25
    Post(EV_BUTTONPRESS, &prop, 8, 2, 1);
    Drain();
    EXPECT_EQ(prop.GetValue(), 0);
    EXPECT_EQ(Count(EV_NOTIFY, &prop), 2);
}

TEST_F(Widgets, PropRangeNotStartingAtZero)
{
    // Track 100 wide, knob 50 pixels, range 10..20: the knob sits by (value - minimum).
    QProp prop(Root(), QRect(500, 500, 100, 16), PROP_HORIZONTAL, 0);
    prop.SetRange(10, 20);
    prop.SetValue(15);
    QRect k;
    prop.KnobRect(k);
    EXPECT_EQ(k.x, 25);
    Post(EV_BUTTONPRESS, &prop, 30, 8, 1);
    Post(EV_MOTION, &prop, 40, 8);
    Post(EV_BUTTONRELEASE, &prop, 40, 8, 1);
    Drain();
    EXPECT_EQ(prop.GetValue(), 17);
    prop.KnobRect(k);
    EXPECT_EQ(k.x, 35);
}

// A range spanning the whole int: the knob's place and a drag are computed without overflow.
TEST_F(Widgets, PropRangeWiderThanInt)
{
    QProp prop(Root(), QRect(700, 20, 16, 100), PROP_VERTICAL, 0); // knob 50 pixels of 100
    prop.SetRange(INT32_MIN, INT32_MAX);
    struct
    {
        int value, knobY;
    } cases[] = {{INT32_MIN, 0}, {-1, 24}, {0, 25}, {INT32_MAX - 1, 49}, {INT32_MAX, 50}};
    for (auto &c : cases) {
        prop.SetValue(c.value);
        QRect k;
        prop.KnobRect(k);
        EXPECT_EQ(k.y, c.knobY) << c.value;
    }

    prop.SetValue(INT32_MIN);
    Post(EV_BUTTONPRESS, &prop, 8, 10, 1);
    Post(EV_MOTION, &prop, 8, 35); // half the free track: the middle of the range
    Drain();
    EXPECT_EQ(prop.GetValue(), -1);
    Post(EV_MOTION, &prop, 8, 900);
    Post(EV_BUTTONRELEASE, &prop, 8, 900, 1);
    Drain();
    EXPECT_EQ(prop.GetValue(), INT32_MAX);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().code, INT32_MAX);
}

TEST_F(Widgets, PropProportionLimits)
{
    QProp prop(Root(), QRect(700, 20, 100, 16), PROP_HORIZONTAL, PROP_SHOWVALUE);
    struct
    {
        int shown, total, size, page;
    } cases[] = {{10, 30, 33, 16}, {5, 0, 100, 50}, {50, 10, 100, 50}, {1, 100, 10, 5}};
    for (auto &c : cases) {
        prop.SetProportion(c.shown, c.total);
        EXPECT_EQ(prop.GetKnobSize(), c.size) << c.shown << "/" << c.total;
        EXPECT_EQ(prop.GetPageStep(), c.page) << c.shown << "/" << c.total;
    }
    prop.SetRange(10, 5);
    EXPECT_EQ(prop.GetMaximum(), 10);
    prop.SetValue(-3);
    EXPECT_EQ(prop.GetValue(), 10);
    Drain();
}

TEST_F(Widgets, BufferedCanvasPresetAndFrame)
{
    QBC bc(Root(), BC_720X576, 40, 30, 123, 45);
    EXPECT_TRUE(bc.Create());
    EXPECT_EQ(bc.GetWidth(), 720);
    EXPECT_EQ(bc.GetHeight(), 576);
    EXPECT_TRUE(bc.IsRealX());
    ASSERT_NE(bc.GetXWindow(), nullptr);
    QRect fr;
    bc.GetFrame()->GetRect(fr);
    EXPECT_EQ(fr.x, 38);
    EXPECT_EQ(fr.y, 28);
    EXPECT_EQ(fr.width, 724);
    EXPECT_EQ(fr.height, 580);

    QBC other(Root(), 9, 10, 10, 123, 45);
    EXPECT_EQ(other.GetWidth(), 123);
    EXPECT_EQ(other.GetHeight(), 45);
    Drain();
}

TEST_F(Widgets, BufferedCanvasSoftWindowWithOneContext)
{
    setenv("QBUGS", "xONEGLx", 1);
    QBC bc(Root(), BC_640X480, 40, 30, 0, 0);
    unsetenv("QBUGS");
    EXPECT_TRUE(bc.Create());
    EXPECT_FALSE(bc.IsRealX());
    EXPECT_EQ(bc.GetXWindow(), nullptr);
    bc.Swap(); // nothing to present
    Drain();
}

TEST_F(Widgets, GroupWithAndWithoutCaption)
{
    QGroup g1(Root(), QRect(20, 400, 200, 100), "Layer");
    QGroup g2(Root(), QRect(240, 400, 200, 100), nullptr);
    g1.Paint(nullptr);
    g2.Paint(nullptr);
    Drain();
    EXPECT_STREQ(g1.ClassName(), "group");
}

// Real pointer input through the X server: press on a button, drag out, release (no click);
// press, drag out and back in, release (one click).
TEST_F(Widgets, RealInputSmoke)
{
    if (system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool missing";
    QButton b(Root(), QRect(300, 300, 100, 40), "Real");
    Drain();
    // The root window sits at (0, 0) without a window manager, so screen = client coordinates.
    auto run = [](const char *cmd) { ASSERT_EQ(system(cmd), 0) << cmd; };
    auto settle = []() {
        for (int i = 0; i < 30; i++) {
            plat::SleepMs(10);
            Drain();
        }
    };
    run("xdotool mousemove 350 320 mousedown 1");
    settle();
    EXPECT_EQ(b.GetState(), BUTTON_DOWN);
    run("xdotool mousemove 600 500");
    settle();
    EXPECT_EQ(b.GetState(), BUTTON_DOWN_OUT);
    run("xdotool mouseup 1");
    settle();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);

    run("xdotool mousemove 350 320 mousedown 1");
    settle();
    run("xdotool mousemove 600 500");
    settle();
    run("xdotool mousemove 360 325");
    settle();
    run("xdotool mouseup 1");
    settle();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 1);
}

namespace {

// A focused list box of `n` entries, ten lines high.
struct KeyList
{
    explicit KeyList(QWindow *root, const std::vector<const char *> &entries)
        : lb(root, QRect(400, 20, 200, 10 * app->GetFont()->GetHeight() + 8), 0)
    {
        for (const char *e : entries)
            lb.AddString(e);
        Drain();
    }
    // Sends one key to the list and answers the selection afterwards.
    int Key(int code)
    {
        Post(EV_KEYPRESS, &lb, 0, 0, code);
        Drain();
        return lb.GetSelected();
    }
    QListBox lb;
};

} // namespace

// Up, Down, Home, End, Page Up and Page Down from a given selection, at and near the ends of a
// list longer than its box; the selected item is scrolled into view.
TEST_F(Widgets, ListBoxKeysMoveTheSelection)
{
    std::vector<std::string> names;
    for (int i = 0; i < 25; i++)
        names.push_back("item " + std::to_string(i));
    std::vector<const char *> entries;
    for (const std::string &n : names)
        entries.push_back(n.c_str());
    KeyList k(Root(), entries);
    ASSERT_EQ(k.lb.GetVisible(), 10);
    const int up = 0x26, down = 0x28, home = 0x24, end = 0x23, pgUp = 0x21, pgDown = 0x22;
    struct
    {
        int from, key, to;
    } cases[] = {
        {-1, down, 0}, {-1, up, 0},     {0, up, 0},        {0, down, 1},       {5, home, 0},
        {5, end, 24},  {24, down, 24},  {0, pgDown, 9},    {20, pgDown, 24},   {24, pgUp, 15},
        {3, pgUp, 0},  {-1, pgDown, 9}, {7, 0x10000 | down, 8}, // shift does not matter
    };
    for (auto &c : cases) {
        k.lb.ClearSelection();
        if (c.from >= 0)
            k.lb.SelectVisible(c.from);
        Drain();
        seen.clear();
        EXPECT_EQ(k.Key(c.key), c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(Count(EV_NOTIFY, &k.lb), c.to == c.from ? 0 : 1) << "from " << c.from << " key " << c.key;
        EXPECT_LE(k.lb.GetTop(), c.to);
        EXPECT_GT(k.lb.GetTop() + k.lb.GetVisible(), c.to) << "the selection is in view";
        EXPECT_EQ(k.lb.GetScrollBar()->GetProp()->GetValue(), k.lb.GetTop());
    }
    // Control and alt keys are the program's, not the list's.
    k.lb.SelectVisible(3);
    Drain();
    EXPECT_EQ(k.Key(0x40000 | down), 3);
}

// A typed letter selects the next entry starting with it (ignoring case and a leading "$"),
// the same letter again the one after, letters typed quickly a longer prefix; a letter no entry
// starts with keeps the selection.
TEST_F(Widgets, ListBoxLettersJumpToEntries)
{
    KeyList k(Root(), {"One (1)", "Zero (0)", "Source color", "1-Source color", "Source alpha", "$trackenvmap",
                       "$tracksunmap", "models/body"});
    k.lb.SelectVisible(0);
    Drain();
    EXPECT_EQ(k.Key('S'), 2);
    EXPECT_EQ(k.Key('S'), 4) << "the same letter steps on";
    EXPECT_EQ(k.Key('S'), 2) << "and wraps round";
    EXPECT_EQ(k.Key('Q'), 2) << "no entry starts with sq";
    plat::SleepMs(1100);
    EXPECT_EQ(k.Key('1'), 3) << "digits too";
    plat::SleepMs(1100);
    EXPECT_EQ(k.Key('T'), 5) << "past the $";
    EXPECT_EQ(k.Key('R'), 5) << "tr";
    EXPECT_EQ(k.Key('A'), 5) << "tra";
    EXPECT_EQ(k.Key('C'), 5) << "trac";
    EXPECT_EQ(k.Key('K'), 5) << "track";
    EXPECT_EQ(k.Key('S'), 6) << "tracks";
    plat::SleepMs(1100);
    EXPECT_EQ(k.Key('m' - 32), 7);
    EXPECT_EQ(k.Key(0x10000 | '1'), 7) << "shift+1 is no digit";
}

// Tab and shift+Tab move the keyboard focus between lists; a click gives a list the focus; a
// double click on the selected entry tells the parent it was chosen.
TEST_F(Widgets, ListBoxFocusAndDoubleClick)
{
    const int fh = app->GetFont()->GetHeight();
    QListBox a(Root(), QRect(20, 20, 150, 6 * fh + 8)), b(Root(), QRect(200, 20, 150, 6 * fh + 8));
    for (QListBox *lb : {&a, &b}) {
        lb->AddString("first");
        lb->AddString("second");
    }
    WindowManager *wm = app->GetWindowManager();
    Post(EV_BUTTONPRESS, &a, 10, 4 + 2, 1);
    Drain();
    EXPECT_EQ(wm->GetFocus(), &a);
    Post(EV_KEYPRESS, &a, 0, 0, 9);
    Drain();
    EXPECT_EQ(wm->GetFocus(), &b);
    Post(EV_KEYPRESS, &b, 0, 0, 0x10009);
    Drain();
    EXPECT_EQ(wm->GetFocus(), &a);

    seen.clear();
    Post(EV_BUTTONPRESS, &b, 10, 4 + fh + 2, 1);
    Post(EV_DOUBLECLICK, &b, 10, 4 + fh + 2, 1);
    Drain();
    EXPECT_EQ(b.GetSelected(), 1);
    ASSERT_EQ(Count(EV_NOTIFY, &b), 2);
    EXPECT_EQ(seen.back().code, LISTBOX_ACTIVATED);
    // Below the entries a double click chooses nothing.
    seen.clear();
    Post(EV_DOUBLECLICK, &b, 10, 4 + 5 * fh, 1);
    Drain();
    EXPECT_EQ(Count(EV_NOTIFY, &b), 0);
}

// A list as wide as WidthForTexts says shows its longest entry whole; the width follows the
// longest entry, not the first or the last.
TEST_F(Widgets, ListBoxWidthForItsLongestEntry)
{
    const char *texts[] = {"a", "$trackenvmap_with_a_long_name", "bb"};
    const int w = QListBox::WidthForTexts(texts, 3);
    EXPECT_EQ(w, QListBox::WidthForTexts(texts + 1, 1));
    EXPECT_GT(w, QListBox::WidthForTexts(texts, 1));
    QListBox lb(Root(), QRect(20, 300, w, 100));
    for (const char *t : texts)
        lb.AddString(t);
    QRect item;
    lb.GetItemRect(1, item);
    EXPECT_GE(item.width, app->GetFont()->GetWidth(texts[1]));
    EXPECT_LT(item.width, app->GetFont()->GetWidth(texts[1]) + 4);
}

// The number field: digits, the decimal point and the minus go in; the first key after the
// focus arrives replaces the text; Backspace and Delete; each change reports EV_VALUE.
TEST_F(Widgets, NumberFieldTyping)
{
    QNumberField f(Root(), QRect(20, 400, 100, 22));
    f.SetText("1.00");
    app->GetWindowManager()->SetFocus(&f);
    Drain();
    auto type = [&](std::initializer_list<int> keys) {
        for (int k : keys)
            Post(EV_KEYPRESS, &f, 0, 0, k);
        Drain();
        return std::string(f.GetText());
    };
    EXPECT_EQ(type({'2'}), "2") << "replaces the text";
    EXPECT_EQ(type({0xBE, '5'}), "2.5");
    EXPECT_EQ(type({0x08}), "2.");
    EXPECT_EQ(type({0xBC, 0x6E}), "2...") << "the owner judges the text";
    EXPECT_EQ(type({0x2E, 0xBD, 0x61, 0x6E, 0x65}), "-1.5") << "Delete, minus and the keypad";
    EXPECT_EQ(type({0x10000 | '3', 'A', 0x40000 | '3'}), "-1.5") << "no letters, no shifted or control keys";
    EXPECT_EQ(Count(EV_VALUE, &f), 11);
    f.SetText("123456789012345678901234567890");
    EXPECT_EQ(strlen(f.GetText()), (size_t)QNumberField::MAX_LENGTH);
}

// The X headers only here, after every test above: their macros (ButtonPress, KeyPress, ...)
// clash with the widgets' method names.
#include "vireo/platform/x11/x11_internal.h"

namespace {
// The window system's name of a native window (_NET_WM_NAME), or "" without one.
std::string FrameTitle(QXWindow *w)
{
    Display *dpy = plat::x11::g.dpy;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, (::Window)w->GetHandle(), XInternAtom(dpy, "_NET_WM_NAME", False), 0, 1024,
                           False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data) {
        title.assign((const char *)data, count);
        XFree(data);
    }
    return title;
}
} // namespace

// The root window's bar names the window in the frame and window list, and follows the title's
// changes; a dialog's bar inside the root window leaves that name alone.
TEST_F(Widgets, RootTitleBarNamesTheWindowInTheFrame)
{
    QXWindow *root = Root()->GetXWindow();
    ASSERT_NE(root, nullptr);
    QTitleBar *bar = new QTitleBar(Root(), "Lacquer \xE2\x80\x94 models/edit.shd");
    EXPECT_EQ(FrameTitle(root), "Lacquer \xE2\x80\x94 models/edit.shd");
    bar->SetTitle("Lacquer \xE2\x80\x94 models/edit.shd *");
    EXPECT_EQ(FrameTitle(root), "Lacquer \xE2\x80\x94 models/edit.shd *");
    QDialog *dlg = new QDialog(Root(), QRect(200, 200, 300, 200), "Chooser");
    Drain();
    EXPECT_EQ(FrameTitle(root), "Lacquer \xE2\x80\x94 models/edit.shd *");
    delete dlg;
    delete bar;
    Drain();
}
