// Events, the process-wide event queue and the window manager. Native input is converted into
// QEvent records aimed at a window and appended to a ring of 1024 events; the application's loop
// takes them out one at a time and hands them to the WindowManager, which routes them to the
// keyboard-focus window, the pointer-grab window, key-hook windows and the target window and its
// parents. The window manager is also the registry of every created window.
#ifndef VIREO_EVENT_H
#define VIREO_EVENT_H

#include "vireo/object.h"

#include <cstdint>
#include <string>
#include <vector>

class QWindow;
class QColor;
class QBitMap;

// Event types.
enum
{
    EV_KEYPRESS = 2,
    EV_KEYRELEASE = 3,
    EV_BUTTONPRESS = 4,
    EV_BUTTONRELEASE = 5,
    EV_MOTION = 6,
    EV_ENTER = 7,
    EV_LEAVE = 8,
    EV_EXPOSE = 12,
    EV_RESIZE = 22,
    EV_DOUBLECLICK = 50,
    EV_WHEEL = 51,   // code: +1 a wheel step away from the user, -1 towards; x, y: the pointer
    EV_NOTIFY = 100,
    EV_FOCUSIN = 102,
    EV_FOCUSOUT = 103,
    EV_VALUE = 104,
    EV_CLOSE = 105,
    EV_DROP = 106,   // files dropped: x, y where (relative to the target); QDroppedFiles has them
};

// Key codes of key events: the low 16 bits of QEvent::code, the modifier bits (QMOD_SHIFT,
// QMOD_CONTROL, QMOD_ALT of vireo/app.h) above them. A letter's code is its capital ('A' for
// a and shift+A), a digit's its character ('0' .. '9').
enum
{
    QKEY_BACKSPACE = 0x08,
    QKEY_TAB = 0x09,
    QKEY_RETURN = 0x0D,
    QKEY_SHIFT = 0x10, // the modifier keys themselves
    QKEY_CONTROL = 0x11,
    QKEY_ALT = 0x12,
    QKEY_ESCAPE = 0x1B,
    QKEY_SPACE = 0x20,
    QKEY_PAGE_UP = 0x21,
    QKEY_PAGE_DOWN = 0x22,
    QKEY_END = 0x23,
    QKEY_HOME = 0x24,
    QKEY_LEFT = 0x25,
    QKEY_UP = 0x26,
    QKEY_RIGHT = 0x27,
    QKEY_DOWN = 0x28,
    QKEY_DELETE = 0x2E,
    QKEY_F1 = 0x70, // F2 .. F12 follow
    QKEY_F12 = 0x7B,
};
// The key code without its modifier bits.
inline int QKeyOf(int code)
{
    return code & 0xFFFF;
}

// One event, copied by value into and out of the queue.
struct QEvent
{
    int32_t type;    // EV_*
    int32_t x, y;    // pointer position relative to the target; an expose's area origin
    int32_t width;   // expose and resize size
    int32_t height;
    int32_t code;    // button 1/2/3; key: virtual-key code | modifier bits (0x10000 shift, ...)
    int32_t rootX;   // pointer position in the native window's client area
    int32_t rootY;
    int32_t tag;     // a marker word; 0 in every event the system makes
    QWindow *target; // the window the event is for, or none
};

// Capacity of the event queue (a power of two: the indices wrap with a mask).
const int QEVENT_QUEUE_SIZE = 1024;

// Allocates the queue's storage (zeroed) and empties it. On failure reports "No memory for Q event
// buffer" and ends the process with status 0. Calling it again empties an existing queue.
void QCreateEventQueue();
// Frees the queue's storage; posting afterwards drops events.
void QDestroyEventQueue();
// The number of queued events.
int QEventCount();

// Appends a copy of the event. A full queue rings the bell and drops the event; a motion event for
// a motion-compressing window updates that window's queued motion event instead.
void QPostEvent(const QEvent *event);
// Removes the queued expose events whose target is one of the n windows, keeping the order of
// the others.
void QDropExposes(QWindow *const *windows, int n);
// Takes every pending native event in (converted and posted by the platform layer).
void QPumpMessages();
// Pumps, then tells whether the queue holds an event.
bool QEventsPending();
// Waits (pumping) until an event is queued, then copies the oldest out and removes it.
void QNextEvent(QEvent *event);

// Keeps the paths of a drop for its EV_DROP event; the number goes into the event's code. The
// last few drops are kept.
int QStoreDrop(const std::vector<std::string> &paths);
// The paths of the drop an EV_DROP event tells of; empty when it is no longer kept.
const std::vector<std::string> &QDroppedFiles(const QEvent *event);

// Bit of the window event mask: the window sees every key press before the normal routing.
const int EVM_KEYHOOK = 8;

// Flag of WindowManager: forbids keyboard-focus cycling.
const int WMF_NOFOCUSCYCLE = 2;

class WindowManager : public QObject
{
public:
    WindowManager();
    ~WindowManager() override;

    static constexpr int MAX_WINDOWS = 1000;

    // Registry. A new window takes the first free slot; slot order is the order of routing loops
    // and of the expose fan-out.
    bool AddWindow(QWindow *win);
    bool RemoveWindow(QWindow *win);
    bool IsRegistered(const QWindow *win) const;
    int GetCount() const { return count; }
    // The n-th registered window counting only occupied slots; null when out of range.
    QWindow *GetWindow(int n) const;

    // Keyboard focus: a change posts EV_FOCUSOUT to the old and EV_FOCUSIN to the new window.
    bool SetFocus(QWindow *win);
    QWindow *GetFocus() const { return focus; }
    void FocusFirst();
    void FocusLast();
    void FocusNext();
    void FocusPrev();
    // The largest tab index of all registered windows, -1 with none.
    int MaxTabIndex() const;
    bool CanCycleFocus() const { return (flags & WMF_NOFOCUSCYCLE) == 0; }
    void SetFlags(int f) { flags = f; }
    int GetFlags() const { return flags; }

    // Pointer grab: the grab window sees every button and motion event first.
    void SetGrab(QWindow *win);
    void ReleaseGrab();
    QWindow *GetGrab() const { return grab; }

    // The smallest registered, enabled window drawing into the native window with this handle
    // that contains the point (client coordinates); null when none does.
    QWindow *FindWindowAt(uintptr_t handle, int x, int y) const;
    // The first registered real window whose own native window has this handle.
    QWindow *FindRealWindow(uintptr_t handle) const;

    // Routes an event; true when a window handled it.
    bool Dispatch(QEvent *event);
    // Posts to the event queue.
    void Post(QEvent *event);
    // Fans an expose of a real window out to itself and to the soft windows drawing into it.
    void Expose(QEvent *event);
    // Fills the rectangle of the window (null: all of it) with the background grey.
    void PaintBackground(QWindow *win, const QRect *rect);
    // Copies the colour's red, green and blue; alpha becomes 255.
    void SetBackgroundColor(const QColor *color);
    const QColor *GetBackgroundColor() const { return bgColor; }

private:
    QWindow **slots;
    int count;
    int capacity;
    QWindow *focus;
    QWindow *grab;
    QColor *bgColor;
    QBitMap *bgImage;
    int flags;

    bool TakesFocus(const QWindow *win) const;
};

// The window manager windows register with: the one the application created (the latest
// constructed manager that still exists); null before QApp::Create and after QApp::Destroy.
WindowManager *QGetWindowManager();

#endif
