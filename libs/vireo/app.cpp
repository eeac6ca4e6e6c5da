/*
 * Builds the program's windows and runs its event loop. Create makes the event queue and the
 * window manager first, then the root window, the view and the state manager, each unless a
 * creation flag rules it out. Run and Pump repeat RunOnce, which takes one event, updates the
 * input state from it and offers it to the window manager, the event callback and the state
 * manager in turn until one handles it. Exit and the destructor both go through Destroy, which
 * nulls the pointers it frees because it can run twice on the same object.
 */
#include "vireo/app.h"

#include "vireo/bc.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/font.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/statemanager.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include "vireo/gl.h"
#include <cstdlib>
#include <cstring>

QApp *qapp = nullptr;

QApp::QApp(const char *name, const char *displayName)
    : shellRect(nullptr), viewRect(nullptr), creationFlags(0), appName(nullptr), idleProc(nullptr),
      eventProc(nullptr), exitProc(nullptr), display(nullptr), fsWidth(640), fsHeight(480), fsBits(16),
      wm(nullptr), fontArial(nullptr), fontCourier(nullptr), shell(nullptr), shellCursor(nullptr),
      stateManager(nullptr), modifiers(0), pointerX(0), pointerY(0), buttons(0), view(nullptr),
      viewCursor(nullptr), gelList(nullptr)
{
    memset(&curEvent, 0, sizeof curEvent);
    fx[0] = fx[1] = fx[2] = nullptr;
    // Set before the display is opened, so code reached from here on can already find the
    // application object.
    qapp = this;
    appName = QStrDup(name ? name : "");
    QLogSetAppName(appName);
    if (!plat::OpenDisplay(displayName)) {
        if (plat::DisplayVariable())
            QError("Can't open X11 display (%s)", plat::DisplayName(displayName));
        else
            QError("Can't open the display");
        exit(0);
    }
    display = new QDisplay;
}

QApp::~QApp()
{
    Destroy();
    if (qapp == this)
        qapp = nullptr;
}

void QApp::SetFullScreenMode(int width, int height, int bits)
{
    fsWidth = width;
    fsHeight = height;
    fsBits = bits;
}

void QApp::GetFullScreenMode(int &width, int &height, int &bits) const
{
    width = fsWidth;
    height = fsHeight;
    bits = fsBits;
}

// Create calls this at several points; the null checks make each font once and turn later calls
// into no-ops.
void QApp::CreateFonts()
{
    // The fonts' lists go into the shell's context, which every window of the program shares.
    QXWindow *xw = shell ? shell->FindRealX() : nullptr;
    QGLContext *shared = xw ? xw->GetGLContext() : nullptr;
    if (!fontArial) {
        fontArial = new QFont("arial", 16, 0, 2, 0);
        fontArial->Create(shared);
    }
    if (!fontCourier) {
        fontCourier = new QFont("courier", 8, 1, 0, 0);
        fontCourier->Create(shared);
    }
}

bool QApp::Create()
{
    QCreateEventQueue();

    wm = new WindowManager;
    QColor grey(94, 94, 94, 255);
    wm->SetBackgroundColor(&grey);

    if (!(creationFlags & NO_SHELL)) {
        // SetShellRect stores only the pointer, so the caller's rectangle must still exist when
        // Create runs. The same holds for viewRect below.
        QRect r = shellRect ? *shellRect : QRect(0, 0, 1280, 1024);
        shell = new QShell(nullptr, r.x, r.y, r.width, r.height);
        if (creationFlags & PREF_WM)
            shell->PrefWM(true);
        if (creationFlags & FULLSCREEN)
            shell->PrefFullScreen();
        shell->Create();
        if (shell->GetCanvas())
            shell->GetCanvas()->SetDrawBuffer(0);
        shellCursor = new QCursor;
        CreateFonts();
        pointerX = shell->GetWidth() / 2;
        pointerY = shell->GetHeight() / 2;
    }

    if (!(creationFlags & NO_VIEW)) {
        // A configured rectangle keeps its size (preset 0); otherwise the 768 x 576 preset.
        if (viewRect)
            view = new QBC(shell, 0, viewRect->x, viewRect->y, viewRect->width, viewRect->height);
        else
            view = new QBC(shell, BC_768X576, 45, 45, 0, 0);
        if (creationFlags & PREF_ACCUM)
            view->PrefAccum(true);
        view->Create();
        if (view->GetCanvas())
            view->GetCanvas()->SetDrawBuffer(1);
        viewCursor = new QCursor;
        // Does nothing when the root window's step made the fonts. Without a root window they are
        // made here, with a null shared context.
        CreateFonts();
        fx[0] = new QFxManager;
        fx[1] = new QFxManager;
        fx[2] = new QFxManager;
        gelList = new QGelList(view->GetCanvas());
        fx[0]->SetGelList(gelList);
    }

    if (shell)
        CreateFonts();

    if (!(creationFlags & NO_STATEMANAGER))
        stateManager = new QStateManager(shell, QRect(45, 634, 150, 40));
    return true;
}

void QApp::PrefAccumBuffer(bool on)
{
    // Create reads the flag just before it creates the view, so a later change could have no
    // effect.
    if (view) {
        QWarn("QApp:PrefAccumBuffer() called after window was created");
        return;
    }
    if (on)
        creationFlags |= PREF_ACCUM;
    else
        creationFlags &= ~PREF_ACCUM;
}

void QApp::UpdateInputState(const QEvent &ev)
{
    int key = QKeyOf(ev.code);
    // Any other key gives bit 0, which leaves the modifiers as they are in both the press and the
    // release case.
    int bit = key == QKEY_SHIFT ? QMOD_SHIFT : key == QKEY_CONTROL ? QMOD_CONTROL : key == QKEY_ALT ? QMOD_ALT : 0;
    switch (ev.type) {
    case EV_KEYPRESS:
        modifiers |= bit;
        break;
    case EV_KEYRELEASE:
        modifiers &= ~bit;
        break;
    case EV_BUTTONPRESS:
        // One bit per button: code 2 sets the value 4. The limit keeps the shift below the sign
        // bit of an int and ignores negative codes.
        if (ev.code >= 0 && ev.code < 31)
            buttons |= 1 << ev.code;
        break;
    case EV_BUTTONRELEASE:
        if (ev.code >= 0 && ev.code < 31)
            buttons &= ~(1 << ev.code);
        break;
    case EV_MOTION:
        pointerX = ev.x;
        pointerY = ev.y;
        break;
    default:
        break;
    }
}

int QApp::RunOnce()
{
    int result;
    if (!QEventsPending()) {
        if (idleProc)
            idleProc();
        return RUN_IDLE;
    }
    QNextEvent(&curEvent);
    // Done before dispatch, so handlers that ask for modifiers, buttons or the pointer see the
    // state including this event.
    UpdateInputState(curEvent);
    bool handled = wm && wm->Dispatch(&curEvent);
    if (!handled && eventProc)
        handled = eventProc(&curEvent);
    if (!handled && stateManager)
        handled = stateManager->HandleEvent(&curEvent);
    if (handled) {
        result = RUN_HANDLED;
    } else {
        // Closing the root window ends the program only if nobody handled the event; a handler
        // that returns true keeps it running. Exit does not return.
        if (curEvent.type == EV_CLOSE && shell && curEvent.target == shell)
            Exit(0);
        result = RUN_UNHANDLED;
    }
    // What the event drew into a front buffer shows at a flush; one flush after the last event
    // of a burst shows all of it, where a flush per event would copy the window out each time.
    if (!QEventsPending() && plat::HasCurrentContext())
        glFlush();
    return result;
}

// Hands the states to the state manager, when there is one, and enters the start state.
static void EnterStates(QStateManager *sm, void *startState, void *globalState)
{
    if (!sm)
        return;
    // The global state goes in first, so it is already set when the start state is entered. The
    // casts from void adjust nothing: callers must pass pointers that were converted from QState
    // pointers.
    if (globalState)
        sm->SetGlobalState((QState *)globalState);
    if (startState)
        sm->SetState((QState *)startState);
}

void QApp::Pump(void *startState, void *globalState)
{
    EnterStates(stateManager, startState, globalState);
    // Events that handlers add while this runs are routed too; it returns only once the queue is
    // empty.
    while (QEventsPending())
        RunOnce();
}

void QApp::Run(void *startState, void *globalState)
{
    EnterStates(stateManager, startState, globalState);
    if (stateManager)
        stateManager->Paint(nullptr);
    for (;;)
        RunOnce();
}

void QApp::Exit(int status)
{
    // The callback runs while the windows and the display still exist.
    if (exitProc)
        exitProc();
    Destroy();
    // The object must come from new. The destructor calls Destroy again, which finds the pointers
    // already null. After this line no member may be touched; status is a parameter and qapp a
    // global.
    delete this;
    qapp = nullptr;
    exit(status);
}

// The order matters: fonts go before the root window whose context holds their lists, the view
// before its parent, the windows before the window manager, and the display closes last.
void QApp::Destroy()
{
    QDebug("QApp::Destroy()\n");
    delete fontArial;
    fontArial = nullptr;
    delete fontCourier;
    fontCourier = nullptr;
    delete view;
    view = nullptr;
    delete shell;
    shell = nullptr;
    delete shellCursor;
    shellCursor = nullptr;
    delete stateManager;
    stateManager = nullptr;
    delete gelList;
    gelList = nullptr;
    for (QFxManager *&f : fx) {
        delete f;
        f = nullptr;
    }
    delete viewCursor;
    viewCursor = nullptr;
    QDestroyEventQueue();
    delete wm;
    wm = nullptr;
    // The log was given this string, so it is reset before the string is freed, but only while
    // this is still the current application object.
    if (qapp == this && appName)
        QLogSetAppName(nullptr);
    QFree(appName);
    appName = nullptr;
    if (display) {
        delete display;
        display = nullptr;
        plat::CloseDisplay();
    }
}
