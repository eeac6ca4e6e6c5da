// QWindow: a rectangular area of the screen that paints itself through its canvas and receives
// events. A real window owns a native window (QXWindow) with its own GL context; a soft window
// draws into the native window of its nearest real ancestor.
#ifndef VIREO_WINDOW_H
#define VIREO_WINDOW_H

#include "vireo/object.h"

#include <cstdint>
#include <string>
#include <vector>

struct QEvent;
class QXWindow;

// Flag bits of QWindow.
enum
{
    QWF_DISABLED = 2,        // takes no input (set on every other window while a modal dialog exists)
    QWF_REAL = 4,            // gets its own native window at Create
    QWF_CREATED = 8,         // Create succeeded
    QWF_COMPRESSMOTION = 0x10, // a queued motion event is updated instead of queuing a second one
    QWF_PREFWM = 0x80,       // prefers window-manager decoration
    QWF_PREFFULLSCREEN = 0x100, // prefers full screen
    QWF_PREFACCUM = 0x200,   // asks for an accumulation buffer (real windows)
};

class QWindow : public QDrawable
{
public:
    // With a parent the canvas is a child canvas of the parent's (origin x, y); without one it is
    // bound to this window. A soft window is built after its parent has been created.
    QWindow(QWindow *parent, int x, int y, int width, int height);
    ~QWindow() override;
    const char *ClassName() const override { return "window"; }

    bool Create() override;
    void Destroy() override;
    int GetWidth() override { return rect.width; }
    int GetHeight() override { return rect.height; }

    // Draws the window; null means the whole window.
    virtual void Paint(QRect *area);
    // Hands the event to the handler of its type; the handler's result (true: handled).
    virtual bool ProcessEvent(QEvent *event);
    virtual bool ButtonPress(int button, int x, int y);
    virtual bool ButtonRelease(int button, int x, int y);
    // TAB and shift+TAB cycle the keyboard focus while the window manager allows it.
    virtual bool KeyPress(int key, int x, int y);
    virtual bool KeyRelease(int key, int x, int y);
    virtual bool Motion(int x, int y);
    virtual bool Expose(int x, int y, int width, int height);
    virtual bool Resize(int width, int height);
    virtual bool FocusIn();
    virtual bool FocusOut();
    virtual bool Enter();
    virtual bool Leave();
    // Files dropped on the window at (x, y); travels up to the parents until one takes it.
    virtual bool Drop(int x, int y, const std::vector<std::string> &paths);

    // Preferences, only before Create.
    void MakeRealX();
    void MakeSoftWindow();
    void PrefWM(bool on);
    void PrefFullScreen();
    void PrefAccum(bool on);

    bool IsRealX() const { return (flags & QWF_REAL) != 0; }
    bool IsEnabled() const { return (flags & QWF_DISABLED) == 0; }
    bool IsCreated() const { return (flags & QWF_CREATED) != 0; }
    bool IsCompressingMotion() const { return (flags & QWF_COMPRESSMOTION) != 0; }
    bool HasFocus() const;
    // Sets or clears the disabled flag.
    void SetEnabled(bool on);
    int GetFlags() const { return flags; }

    void GetRect(QRect &out) const { out = rect; }
    const QRect &Rect() const { return rect; }
    int GetX() const { return rect.x; }
    int GetY() const { return rect.y; }
    QWindow *GetParent() const { return parent; }
    QXWindow *GetXWindow() const { return xwindow; }

    bool Move(int x, int y);
    bool Size(int width, int height);
    // A real window whose native window was resized from outside (the window manager) takes
    // the new size without resizing the native window again.
    void NativeResized(int width, int height);
    // Asks for a repaint of the area (null: the whole window).
    void Invalidate(const QRect *area);
    void ClearBackground();

    void SetEventMask(int mask) { eventMask = mask; }
    int GetEventMask() const { return eventMask; }
    void SetEventTarget(QWindow *win) { eventTarget = win; }
    QWindow *GetEventTarget() const { return eventTarget; }
    void CompressMotion() { flags |= QWF_COMPRESSMOTION; }

    // -2 stands for one above the largest tab index of all registered windows.
    void SetTabIndex(int index);
    void ClearTabIndex() { tabIndex = -1; }
    int GetTabIndex() const { return tabIndex; }

    // Hands a notification event to the event target at once, or posts it without one.
    void Notify(QEvent *event);
    // The native window of the nearest real window, this one first; null when there is none.
    QXWindow *FindRealX() const;

protected:
    QRect rect;
    QXWindow *xwindow;
    QWindow *parent;
    QWindow *eventTarget;
    int flags;
    int eventMask;
    int tabIndex;
    int32_t spare;
};

#endif
