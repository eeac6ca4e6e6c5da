// Label, push button, radio button and title bar.
#include "vireo/widgets.h"
#include "vireo/widgets_internal.h"

#include "vireo/app.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/image.h"
#include "vireo/qmem.h"
#include "vireo/xwindow.h"
#include "vireo/platform/platform.h"

#include "vireo/gl.h"
#include <algorithm>
#include <cstring>

namespace {

// Widgets draw into the front buffer; Mesa shows that at a flush.
void FlushFront()
{
    // glFlush needs a current GL context, so without one the call is skipped and the drawing stays
    // unflushed.
    if (plat::HasCurrentContext())
        glFlush();
}

// Posts the event without looking at eventTarget. That differs from Notify(), which QButton uses
// and which calls a target directly when one is set.
void PostNotify(QWindow *target, int type)
{
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.target = target;
    if (WindowManager *wm = WM())
        wm->Post(&ev);
    else
        QPostEvent(&ev);
}

} // namespace

// ---- QLabel ----

QLabel::QLabel(QWindow *parent, const QRect &r, const char *txt, int flags)
    : QWindow(parent, r.x, r.y, r.width, r.height),
      textColor(new QColor(0, 0, 0, 255)), text(txt ? QStrDup(txt) : nullptr), bitmap(nullptr),
      image(nullptr), font(DefaultFont()), blank(nullptr)
{
    // With LABEL_IMAGE the text is the name handed to QImage, not a caption. Without text the flag
    // has no effect and the label is laid out as an empty text label.
    if ((flags & LABEL_IMAGE) && text) {
        image = new QImage(text);
        if (image->IsLoaded()) {
            bitmap = image;
        } else {
            // A failed load still leaves a bitmap to size and paint from. The failed image object
            // is kept too, and the destructor frees both; bitmap itself is just an alias for one
            // of them and must not be deleted.
            blank = new QBitMap(32, 10, 10);
            bitmap = blank;
        }
        Size(bitmap->GetWidth(), bitmap->GetHeight());
    } else {
        SizeToText();
    }
    // The size is settled before Create(), while Size() merely stores it in rect and posts no
    // repaints.
    Create();
    SetEventMask(1);
}

// Fits the label to its text: the widest line by the number of lines. "ab\nc" gives two lines, the
// width of "ab" and twice the font height. A trailing newline counts as one more, empty line.
// Without text or font the size stays as it was.
void QLabel::SizeToText()
{
    if (!text || !font)
        return;
    int lines = 1, widest = 0;
    const char *start = text;
    for (const char *p = text;; p++) {
        // The terminating zero ends a line just as a newline does, so the last line is measured
        // before the loop stops.
        if (*p == '\n' || *p == 0) {
            widest = std::max(widest, font->GetWidth(start, (int)(p - start)));
            if (*p == 0)
                break;
            lines++;
            start = p + 1;
        }
    }
    Size(widest, font->GetHeight() * lines);
}

void QLabel::SetText(const char *t)
{
    // An image label keeps its bitmap and size; new text is ignored.
    if (bitmap)
        return;
    QFree(text);
    // Null becomes an empty string, so SizeToText() still runs and shrinks the label to zero width
    // instead of leaving the old size.
    text = QStrDup(t ? t : "");
    SizeToText();
    Invalidate(nullptr);
}

QLabel::~QLabel()
{
    delete textColor;
    QFree(text);
    delete image;
    delete blank;
}

void QLabel::Paint(QRect *)
{
    ClearBackground();
    if (bitmap) {
        canvas->SetBlend(true);
        canvas->Blit(bitmap, 0, 0, -1, -1, -1, -1);
    } else if (text) {
        canvas->SetColor(textColor);
        canvas->SetFont(font);
        canvas->TextML(text, QRect(0, 0, rect.width, rect.height), 0);
    }
}

// Reacts on the press itself and to any mouse button, with no release needed.
bool QLabel::ButtonPress(int, int, int)
{
    PostNotify(this, EV_NOTIFY);
    return true;
}

// ---- QButton ----

QButton::QButton(QWindow *parent, const QRect &r, const char *txt)
    : QWindow(parent, r.x, r.y, r.width, r.height),
      textColor(new QColor(0, 0, 0, 255)), state(BUTTON_UP), textStyle(0), buttonFlags(0),
      text(txt ? QStrDup(txt) : nullptr), font(DefaultFont()), shortcut(0), clickType(EV_NOTIFY)
{
    // -2 asks SetTabIndex() for the next free place at the end of the focus order. An owner that
    // wants the button out of that order clears the index afterwards, as QTitleBar does.
    SetTabIndex(-2);
    SetEventMask(11);
    Create();
}

QButton::~QButton()
{
    delete textColor;
    QFree(text);
}

// Null removes the caption, and Paint() then draws just the face and frame. The size is not
// adapted to the new text.
void QButton::SetText(const char *txt)
{
    QFree(text);
    text = txt ? QStrDup(txt) : nullptr;
    Invalidate(nullptr);
}

// With the flag set, KeyPress() still performs the click but reports the key as unhandled.
void QButton::SetPassKey(bool on)
{
    if (on)
        buttonFlags |= BUTTON_PASSKEY;
    else
        buttonFlags &= ~BUTTON_PASSKEY;
}

void QButton::SetState(int s)
{
    // Motion() calls this for every pointer move during a press, so an unchanged state must not
    // cost a repaint.
    if (state != s) {
        state = s;
        Paint(nullptr);
        FlushFront();
    }
}

// Draws the symbol named by a caption that starts with '$', in the colour Paint() has already set.
// Returns false for an ordinary or unknown caption, which Paint() then prints as text.
bool QButton::DrawIcon()
{
    if (!text || text[0] != '$')
        return false;
    const int w = rect.width, h = rect.height;
    // The symbol box is half the button in both directions, centred, in integer arithmetic. A 16
    // by 14 button gives hw 8, hh 7, x0 4 and y0 3; for the up and down arrows aw is 8 and ah is
    // 3.
    const int hw = 2 * w / 4, hh = 2 * h / 4;
    const int x0 = (w - hw) / 2, y0 = (h - hh) / 2;
    const int aw = (2 * w + 2) / 4, ah = h / 4;
    QCanvas *cv = canvas;
    if (!strcmp(text, "$PLAY")) {
        cv->Triangle(x0, y0, x0 + hw, y0 + hh / 2, x0, y0 + hh, nullptr, nullptr, nullptr);
    } else if (!strcmp(text, "$REVERSE") || !strcmp(text, "$LEFT")) {
        cv->Triangle(x0 + hw, y0, x0, y0 + hh / 2, x0 + hw, y0 + hh, nullptr, nullptr, nullptr);
    } else if (!strcmp(text, "$RIGHT")) {
        cv->Triangle(x0, y0, x0 + hw - 1, y0 + hh / 2, x0, y0 + hh - 1, nullptr, nullptr, nullptr);
    } else if (!strcmp(text, "$REWIND")) {
        cv->Triangle(x0 + hw / 2, y0, x0 + hw / 2, y0 + hh, x0, y0 + hh / 2, nullptr, nullptr,
                     nullptr);
        cv->Triangle(x0 + hw, y0, x0 + hw, y0 + hh, x0 + hw / 2, y0 + hh / 2, nullptr, nullptr,
                     nullptr);
    } else if (!strcmp(text, "$FORWARD")) {
        cv->Triangle(x0, y0, x0 + hw / 2, y0 + hh / 2, x0, y0 + hh, nullptr, nullptr, nullptr);
        cv->Triangle(x0 + hw / 2, y0, x0 + hw, y0 + hh / 2, x0 + hw / 2, y0 + hh, nullptr, nullptr,
                     nullptr);
    } else if (!strcmp(text, "$UP")) {
        const int ux = (w - aw) / 2 + 1, uy = (h - ah) / 2;
        cv->Triangle(ux, uy + ah, ux + aw - 1, uy + ah, ux + aw / 2 - 1, uy, nullptr, nullptr,
                     nullptr);
    } else if (!strcmp(text, "$DOWN")) {
        const int dx = (w - aw) / 2, dy = (h - ah) / 2;
        cv->Triangle(dx, dy, dx + aw, dy, dx + aw / 2, dy + ah, nullptr, nullptr, nullptr);
    } else {
        return false;
    }
    return true;
}

void QButton::Paint(QRect *)
{
    ClearBackground();
    canvas->FillFace(4, 4, rect.width - 6, rect.height - 6, true);
    // BUTTON_DOWN_OUT gets the raised frame too, so a held button looks released while the pointer
    // is outside it.
    if (state == BUTTON_DOWN)
        canvas->OutlineDown(0, 0, rect.width, rect.height);
    else
        canvas->Outline(0, 0, rect.width, rect.height);
    if (HasFocus())
        canvas->DottedRect(4, 4, rect.width - 8, rect.height - 8);
    if (text) {
        canvas->SetColor(textColor);
        if (!DrawIcon()) {
            // The caption moves one pixel right and down while pressed, to follow the sunken
            // frame. Icons stay in place.
            int s = state == BUTTON_DOWN ? 1 : 0;
            canvas->SetFont(font);
            canvas->TextML(text, QRect(s, s, rect.width, rect.height), textStyle == 0 ? 3 : 2);
        }
    }
}

bool QButton::ButtonPress(int button, int, int)
{
    if (button != 1)
        return false;
    WindowManager *wm = WM();
    // Buttons kept out of the focus order (scroll arrows, close boxes) leave the focus where it
    // is, so that Enter still reaches the window that had it.
    if (wm && GetTabIndex() >= 0)
        wm->SetFocus(this);
    // The new look is painted directly, not through Invalidate(), so it shows before the release
    // arrives. The grab taken afterwards is what lets Motion() and ButtonRelease() follow a
    // pointer that has left the button.
    state = BUTTON_DOWN;
    Paint(nullptr);
    FlushFront();
    if (wm)
        wm->SetGrab(this);
    return true;
}

bool QButton::Motion(int x, int y)
{
    // Moves without a press begun on this button change nothing.
    if (state == BUTTON_UP)
        return false;
    // Coordinates are relative to the button. On a 60 by 20 button, (70, 5) gives BUTTON_DOWN_OUT,
    // and coming back to (30, 5) gives BUTTON_DOWN again.
    SetState(QRect(0, 0, rect.width, rect.height).Contains(x, y) ? BUTTON_DOWN : BUTTON_DOWN_OUT);
    return false;
}

bool QButton::ButtonRelease(int button, int x, int y)
{
    if (button != 1 || state == BUTTON_UP)
        return false;
    // The state is reset and the grab given up before the position is tested, so a release outside
    // cancels the click without leaving the button pressed.
    state = BUTTON_UP;
    Paint(nullptr);
    FlushFront();
    if (WindowManager *wm = WM())
        wm->ReleaseGrab();
    if (!QRect(0, 0, rect.width, rect.height).Contains(x, y))
        return true;
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = clickType;
    ev.target = this;
    // Comes last because a set event target runs its handler inside this call, when the button is
    // already up and the grab is gone.
    Notify(&ev);
    return true;
}

bool QButton::KeyPress(int key, int x, int y)
{
    // Return needs the focus, but the shortcut works without it. A shortcut of 0 means none and
    // must not match a key code of 0.
    if ((key == QKEY_RETURN && HasFocus()) || (shortcut != 0 && key == shortcut)) {
        ButtonPress(1, x, y);
        // The pressed look must be on screen during the pause.
        FlushFront();
        plat::SleepMs(200);
        // The point (0, 0) is the button's own corner, so the release counts as inside and sends
        // the click.
        ButtonRelease(1, 0, 0);
        return (buttonFlags & BUTTON_PASSKEY) == 0;
    }
    return QWindow::KeyPress(key, x, y);
}

// ---- QRadio ----

QRadio::QRadio(QWindow *parent, const QRect &r, const char *txt, void *grp)
    : QWindow(parent, r.x, r.y, r.width, r.height),
      textColor(new QColor(0, 0, 0, 255)), pressed(0), selected(0),
      text(txt ? QStrDup(txt) : nullptr), font(DefaultFont()), shortcut(0), clickType(EV_NOTIFY),
      group(grp)
{
    // The width is the text plus 20 pixels, the same offset at which Paint() starts the text. This
    // replaces the caller's size; without text that size is kept.
    if (text && font)
        Size(font->GetWidth(text) + 20, font->GetHeight());
    Create();
    SetEventMask(11);
}

QRadio::~QRadio()
{
    delete textColor;
    QFree(text);
}

void QRadio::Paint(QRect *)
{
    struct Box
    {
        // Offset from (x, y) and size of one filled rectangle. The counts passed to fill() have to
        // match the table lengths.
        int dx, dy, w, h;
    };
    static const Box dark[] = {{4, 0, 4, 1}, {2, 1, 1, 3},  {1, 2, 3, 1},  {0, 4, 1, 4},
                               {1, 9, 1, 1}, {2, 10, 2, 1}, {4, 11, 5, 1}, {9, 1, 1, 1},
                               {10, 2, 1, 2}, {11, 4, 1, 5}, {9, 9, 1, 1}, {10, 9, 1, 1}};
    static const Box black[] = {{3, 1, 6, 1}, {2, 2, 1, 1}, {9, 2, 1, 1}, {1, 3, 1, 6}, {2, 9, 1, 1}};
    static const Box white[] = {{4, 12, 5, 1}, {9, 11, 2, 1}, {11, 9, 1, 2}, {12, 4, 1, 5},
                                {4, 2, 5, 9},  {3, 3, 7, 7},  {2, 4, 9, 5}};
    static const Box dot[] = {{5, 3, 3, 7}, {3, 5, 7, 3}};
    const int x = 0, y = 2;
    auto fill = [&](const Box *b, int n) {
        for (int i = 0; i < n; i++)
            canvas->FillRect(x + b[i].dx, y + b[i].dy, b[i].w, b[i].h);
    };

    ClearBackground();
    canvas->SetColor(80, 80, 80, 255);
    fill(dark, 12);
    canvas->SetColor(0, 0, 0, 255);
    fill(black, 5);
    canvas->SetColor(255, 255, 255, 255);
    fill(white, 7);
    if (selected) {
        canvas->SetColor(80, 80, 80, 255);
        // The grey cross reaches one pixel past the black square drawn over it, which softens the
        // edge of the dot.
        fill(dot, 2);
        canvas->SetColor(0, 0, 0, 255);
        canvas->FillRect(x + 4, y + 4, 5, 5);
    }
    if (text) {
        canvas->SetColor(textColor);
        canvas->SetFont(font);
        canvas->Text(text, 20, (rect.height - FontHeight(font)) / 2, -1);
    }
}

bool QRadio::ButtonPress(int, int, int)
{
    pressed = 1;
    Paint(nullptr);
    FlushFront();
    return true;
}

bool QRadio::ButtonRelease(int, int, int)
{
    // A release without a press on this radio is refused. The position is not tested, so letting
    // go outside still selects.
    if (!pressed)
        return false;
    pressed = 0;
    if (WindowManager *wm = WM()) {
        // The group is found by searching the manager's windows. The class name is checked before
        // the cast, since other window types have no group field. Groups match by pointer value,
        // so radios created with a null group all belong together.
        for (int i = 0; i < wm->GetCount(); i++) {
            QWindow *w = wm->GetWindow(i);
            if (w && w != this && !strcmp(w->ClassName(), "radio") &&
                static_cast<QRadio *>(w)->group == group) {
                static_cast<QRadio *>(w)->selected = 0;
                w->Paint(nullptr);
            }
        }
    }
    selected = 1;
    Paint(nullptr);
    FlushFront();
    // Sent even if this radio was already selected, so receivers must cope with repeats.
    PostNotify(this, clickType);
    return true;
}

// Declines keys, Tab included, which QWindow::KeyPress() could turn into a focus change.
bool QRadio::KeyPress(int, int, int)
{
    return false;
}

// ---- QTitleBar ----

QTitleBar::QTitleBar(QWindow *parent, const char *ttl, QFont *f)
    : QWindow(parent, 2 + (parent && !parent->IsRealX() ? parent->GetX() : 0),
              2 + (parent && !parent->IsRealX() ? parent->GetY() : 0),
              parent ? parent->GetWidth() - 4 : 0, FontHeight(f ? f : DefaultFont()) + 4),
      closeButton(nullptr), font(f ? f : DefaultFont()), title(ttl ? QStrDup(ttl) : nullptr)
{
    SetName(ttl);
    CompressMotion();
    Create();
    // Sixteen pixels wide with a gap of two at the right edge. The bar's own position is added
    // because child positions are not relative to a soft parent. For a bar 20 high the button
    // starts 4 pixels down.
    QRect cb(rect.x + rect.width - 18, rect.y + (rect.height - 14) / 2 + 1, 16, 14);
    closeButton = new QButton(this, cb, "x");
    closeButton->ClearTabIndex();
    // Makes the button's Notify() call ProcessEvent() below directly, where the click becomes a
    // close event.
    closeButton->SetEventTarget(this);
    SetEventMask(7);
    ShowInFrame();
}

QTitleBar::~QTitleBar()
{
    delete closeButton;
    QFree(title);
}

void QTitleBar::SetTitle(const char *text)
{
    // Copied before the old title is freed, so the bar's own title may be passed in.
    char *t = text ? QStrDup(text) : nullptr;
    QFree(title);
    title = t;
    ShowInFrame();
}

void QTitleBar::ShowInFrame()
{
    // The bar of a native window (the root window, not a dialog drawn inside it) names the
    // window in the window system's frame and window list too.
    QWindow *owner = GetParent();
    if (owner && owner->IsRealX() && owner->GetXWindow())
        owner->GetXWindow()->SetNativeTitle(GetTitle());
}

void QTitleBar::Paint(QRect *)
{
    QColor top(10, 36, 106, 255), bottom(126, 172, 220, 255);
    canvas->FillRect(QRect(0, 0, rect.width, rect.height), &top, &top, &bottom, &bottom);
    if (title) {
        canvas->SetColor(PX_WHITE);
        canvas->SetFont(font);
        canvas->Text(title, 4, 2, -1);
    }
    // The gradient has just covered the close button, which is a window of its own and must
    // repaint on top.
    if (closeButton)
        closeButton->Invalidate(nullptr);
}

bool QTitleBar::ProcessEvent(QEvent *event)
{
    if (event && event->type == EV_NOTIFY && closeButton && event->target == closeButton) {
        // The same event is turned into a close request for the parent and passed on, to the bar's
        // own event target if set, otherwise to the queue. The bar itself closes nothing.
        event->type = EV_CLOSE;
        event->target = parent;
        Notify(event);
        return true;
    }
    return QWindow::ProcessEvent(event);
}
