// Windows without a display: a fixture with an event queue and a window manager, a root that
// counts as real (it owns a QXWindow that never opens a native window), and soft windows that log
// what their handlers receive.
#ifndef TESTS_VIREO_WM_FIXTURE_H
#define TESTS_VIREO_WM_FIXTURE_H

#include "tempdir.h"

#include "vireo/event.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include <memory>
#include <string>
#include <vector>

// A log shared by the windows of one test: "name:handler(args)" per handler call.
typedef std::vector<std::string> CallLog;

class LogWindow : public QWindow
{
public:
    LogWindow(CallLog *log, const char *tag, QWindow *parent, int x, int y, int w, int h)
        : QWindow(parent, x, y, w, h), log(log), tag(tag)
    {
    }

    // What each handler answers; KeyPress falls back to QWindow's focus cycling when unset.
    bool handleButtons = false;
    bool handleKeys = false;
    bool handleMotion = false;
    bool handleExpose = true;
    bool handleOther = false;

    bool ButtonPress(int b, int x, int y) override { return Note("press", b, x, y, handleButtons); }
    bool ButtonRelease(int b, int x, int y) override { return Note("release", b, x, y, handleButtons); }
    bool Motion(int x, int y) override { return Note("motion", 0, x, y, handleMotion); }
    bool KeyPress(int k, int x, int y) override
    {
        Note("key", k, x, y, false);
        return handleKeys || QWindow::KeyPress(k, x, y);
    }
    bool KeyRelease(int k, int x, int y) override { return Note("keyup", k, x, y, handleKeys); }
    bool Expose(int x, int y, int w, int h) override
    {
        log->push_back(tag + ":expose(" + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(w) + "," + std::to_string(h) + ")");
        return handleExpose;
    }
    bool FocusIn() override { return Note("focusin", 0, 0, 0, handleOther); }
    bool FocusOut() override { return Note("focusout", 0, 0, 0, handleOther); }
    bool ProcessEvent(QEvent *ev) override
    {
        // QWindow itself has no handler for these types.
        switch (ev->type) {
        case EV_NOTIFY: return Note("notify", ev->code, ev->x, ev->y, handleOther);
        case EV_DOUBLECLICK: return Note("double", ev->code, ev->x, ev->y, handleOther);
        case EV_VALUE: return Note("value", ev->code, ev->x, ev->y, handleOther);
        case EV_CLOSE: return Note("close", ev->code, ev->x, ev->y, handleOther);
        default: return QWindow::ProcessEvent(ev);
        }
    }

    // Makes a root window count as real and created without opening a native window.
    void MarkRealCreated()
    {
        flags |= QWF_REAL | QWF_CREATED;
        xwindow = new QXWindow(nullptr, rect.x, rect.y, rect.width, rect.height);
        QGetWindowManager()->AddWindow(this);
    }

    CallLog *log;
    std::string tag;

private:
    bool Note(const char *what, int a, int x, int y, bool result)
    {
        log->push_back(tag + ":" + what + "(" + std::to_string(a) + "," + std::to_string(x) + "," +
                       std::to_string(y) + ")");
        return result;
    }
};

class WindowFixture : public TempDirTest
{
protected:
    std::unique_ptr<WindowManager> wm;
    std::vector<std::unique_ptr<LogWindow>> windows;
    CallLog log;

    void SetUp() override
    {
        TempDirTest::SetUp();
        QCreateEventQueue();
        wm.reset(new WindowManager);
    }

    void TearDown() override
    {
        windows.clear();
        wm.reset();
        QDestroyEventQueue();
        TempDirTest::TearDown();
    }

    // A root window (real, at x, y in the screen) and created soft windows inside it.
    LogWindow *Root(int w = 640, int h = 480, int x = 0, int y = 0)
    {
        windows.emplace_back(new LogWindow(&log, "root", nullptr, x, y, w, h));
        windows.back()->MarkRealCreated();
        return windows.back().get();
    }

    LogWindow *Soft(const char *tag, QWindow *parent, int x, int y, int w, int h)
    {
        windows.emplace_back(new LogWindow(&log, tag, parent, x, y, w, h));
        EXPECT_TRUE(windows.back()->Create());
        return windows.back().get();
    }

    static QEvent Event(int type, QWindow *target, int x = 0, int y = 0, int code = 0)
    {
        QEvent ev = {};
        ev.type = type;
        ev.x = x;
        ev.y = y;
        ev.code = code;
        ev.rootX = x;
        ev.rootY = y;
        ev.target = target;
        return ev;
    }

    // Takes every queued event out, in order.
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

#endif
