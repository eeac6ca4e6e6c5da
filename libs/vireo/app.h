// QApp: the one application object of the process. It owns the root window, the 3D view, the
// window manager, the event queue, the default fonts and the input state, and it runs the loop:
// each pass routes one queued event or, when none is pending, calls the idle callback.
#ifndef VIREO_APP_H
#define VIREO_APP_H

#include "vireo/event.h"
#include "vireo/object.h"

#include <cstdint>

class QFont;
class QShell;
class QBC;
class QWindow;
class QStateManager;
class WindowManager;

// Creation flags of QApp.
enum
{
    NO_SHELL = 1,         // no root window (and no fonts)
    NO_VIEW = 2,          // no 3D view window
    NO_STATEMANAGER = 4,  // no state manager window
    PREF_WM = 8,          // the root window prefers window-manager decoration
    FULLSCREEN = 0x10,    // the root window asks for full screen
    PREF_ACCUM = 0x20,    // the 3D view asks for an accumulation buffer (motion blur)
};

// Modifier bits of QApp::GetModifiers (also the upper half of key event codes).
enum
{
    QMOD_SHIFT = 0x10000,
    QMOD_CONTROL = 0x40000,
    QMOD_ALT = 0x80000,
};

// Results of QApp::RunOnce.
enum
{
    RUN_HANDLED = 0,
    RUN_UNHANDLED = 1,
    RUN_IDLE = 2,
};

// The connection to the display.
class QDisplay : public QObject
{
public:
    const char *ClassName() const override { return "display"; }
};

// A window's cursor; holds nothing the program uses.
class QCursor : public QObject
{
public:
    const char *ClassName() const override { return "cursor"; }
};

// The gel list: items drawn into a canvas, marked for redrawing by the 3D view's paint
// callback. Nothing in this program adds items, so it stays empty.
class QGelList : public QObject
{
public:
    explicit QGelList(class QCanvas *cv) : canvas(cv), count(0) {}
    const char *ClassName() const override { return "gellist"; }
    // Marks every item for redrawing; returns how many were marked.
    int MarkAll() { return count; }
    int GetCount() const { return count; }
    QCanvas *GetCanvas() const { return canvas; }

private:
    QCanvas *canvas;
    int count;
};

// An effect manager; only the state manager runs it. The first one carries the gel list.
class QFxManager : public QObject
{
public:
    QFxManager() : gels(nullptr) {}
    ~QFxManager() override {}
    const char *ClassName() const override { return "fxmanager"; }
    void SetGelList(QGelList *list) { gels = list; }
    QGelList *GetGelList() const { return gels; }

private:
    QGelList *gels; // not owned: the application deletes the gel list
};

typedef void (*QIdleProc)();
typedef bool (*QEventProc)(QEvent *event);
typedef void (*QExitProc)();

class QApp : public QObject
{
public:
    // Records itself as the process's application object and opens the display (an empty or
    // null name: the environment's); when it does not open the process ends with status 0.
    QApp(const char *appName, const char *displayName = nullptr);
    ~QApp() override;
    const char *ClassName() const override { return "app"; }

    // Configuration, before Create.
    void SetShellRect(QRect *r) { shellRect = r; }
    void SetViewRect(QRect *r) { viewRect = r; }
    void SetCreationFlags(int flags) { creationFlags = flags; }
    void SetFlag(int flag) { creationFlags |= flag; }
    int GetCreationFlags() const { return creationFlags; }
    void SetFullScreenMode(int width, int height, int bits);
    // Asks the 3D view's frame buffer for an accumulation buffer (before Create).
    void PrefAccumBuffer(bool on);
    void GetFullScreenMode(int &width, int &height, int &bits) const;

    // Builds the queue, the window manager, the root window, the view, the fonts and the
    // state manager as the creation flags say.
    bool Create();

    void SetIdleProc(QIdleProc proc) { idleProc = proc; }
    void SetEventProc(QEventProc proc) { eventProc = proc; }
    void SetExitProc(QExitProc proc) { exitProc = proc; }
    QIdleProc GetIdleProc() const { return idleProc; }
    QEventProc GetEventProc() const { return eventProc; }
    QExitProc GetExitProc() const { return exitProc; }

    // One pass of the loop: RUN_HANDLED, RUN_UNHANDLED or RUN_IDLE.
    int RunOnce();
    // Runs the loop forever.
    [[noreturn]] void Run(void *startState = nullptr, void *globalState = nullptr);
    // Routes events while any are pending; never calls the idle callback.
    void Pump(void *startState = nullptr, void *globalState = nullptr);
    // Runs the exit callback, destroys the application object and ends the process.
    [[noreturn]] void Exit(int status);
    // Releases everything the application owns; safe to call twice.
    void Destroy();

    int GetModifiers() const { return modifiers; }
    int GetPointerX() const { return pointerX; }
    int GetPointerY() const { return pointerY; }
    int GetButtons() const { return buttons; }
    WindowManager *GetWindowManager() const { return wm; }
    QShell *GetShell() const { return shell; }
    QBC *GetView() const { return view; }
    QFont *GetFont() const { return fontArial; }
    QFont *GetArialFont() const { return fontArial; }
    QFont *GetCourierFont() const { return fontCourier; }
    QEvent *GetCurrentEvent() { return &curEvent; }
    QStateManager *GetStateManager() const { return stateManager; }
    QGelList *GetGelList() const { return gelList; }
    QFxManager *GetFxManager(int i) const { return (i >= 0 && i < 3) ? fx[i] : nullptr; }
    const char *GetAppName() const { return appName; }
    QDisplay *GetDisplay() const { return display; }

    // Updates the modifier, button and pointer state from an event taken off the queue.
    void UpdateInputState(const QEvent &ev);

private:
    void CreateFonts();

    QRect *shellRect;
    QRect *viewRect;
    int creationFlags;
    char *appName;
    QIdleProc idleProc;
    QEventProc eventProc;
    QExitProc exitProc;
    QDisplay *display;
    int fsWidth, fsHeight, fsBits;
    WindowManager *wm;
    QFont *fontArial;
    QFont *fontCourier;
    QShell *shell;
    QCursor *shellCursor;
    QStateManager *stateManager;
    QEvent curEvent;
    int modifiers;
    int pointerX, pointerY;
    int buttons;
    QBC *view;
    QCursor *viewCursor;
    QFxManager *fx[3];
    QGelList *gelList;
};

// The process's application object: set by the constructor, cleared by QApp::Exit.
extern QApp *qapp;

#endif
