// The number field.
#include "vireo/widgets.h"
#include "vireo/widgets_internal.h"

#include "vireo/canvas.h"
#include "vireo/event.h"

#include <cstring>

namespace {

// The character a key types into a number field, or 0.
char NumberCharacter(int key)
{
    if (key & 0x7FFF0000) // shifted digits are other characters; control and alt are commands
        return 0;
    if (key >= '0' && key <= '9')
        return (char)key;
    // Key 0x67 is 7 past 0x60 and becomes '7'.
    if (key >= 0x60 && key <= 0x69) // keypad digits
        return (char)('0' + key - 0x60);
    switch (key) {
    case 0xBE: // period
    case 0xBC: // comma
    case 0x6E: // keypad decimal
        // A typed comma is stored as a point, so the owner meets one decimal sign in what the user
        // types.
        return '.';
    case 0xBD: // minus
    case 0x6D: // keypad minus
        return '-';
    default:
        return 0;
    }
}

} // namespace

QNumberField::QNumberField(QWindow *parent, const QRect &r)
    : QWindow(parent, r.x, r.y, r.width, r.height), replacing(false), wrong(false), font(DefaultFont())
{
    text[0] = 0;
    SetTabIndex(-2);
    SetEventMask(3);
    Create();
}

QNumberField::~QNumberField() {}

void QNumberField::SetText(const char *t)
{
    // strncpy writes no terminator when the source has MAX_LENGTH characters or more, so the last
    // byte is set by hand.
    strncpy(text, t ? t : "", MAX_LENGTH);
    text[MAX_LENGTH] = 0;
    Invalidate(nullptr);
}

void QNumberField::SetWrong(bool on)
{
    if (wrong != on) {
        wrong = on;
        Invalidate(nullptr);
    }
}

void QNumberField::Paint(QRect *)
{
    const int w = rect.width, h = rect.height;
    canvas->OutlineDown(0, 0, w, h);
    canvas->SetColor(PX_WHITE);
    canvas->FillRect(2, 2, w - 4, h - 4);
    canvas->SetFont(font);
    const int fh = FontHeight(font);
    const int tw = font ? font->GetWidth(text) : 0;
    const int ty = (h - fh) / 2;
    const bool focused = HasFocus();
    // While the next character would replace the text, it is shown white on dark blue, and this
    // look takes precedence over the red of a wrong entry.
    if (focused && replacing && text[0]) {
        canvas->SetColor(0, 0, 128, 255);
        canvas->FillRect(4, ty, tw, fh);
        canvas->SetColor(PX_WHITE);
    } else if (wrong) {
        canvas->SetColor(200, 0, 0, 255);
    } else {
        canvas->SetColor(PX_BLACK);
    }
    canvas->Text(text, 4, ty, -1);
    // The caret stands one pixel beyond the text's end, the only place where editing happens. It
    // stays away while the text is shown as selected.
    if (focused && !replacing) {
        canvas->SetColor(PX_BLACK);
        canvas->FillRect(4 + tw + 1, ty, 1, fh);
    }
}

bool QNumberField::ButtonPress(int button, int, int)
{
    if (button != 1)
        return false;
    if (WindowManager *wm = WM())
        wm->SetFocus(this);
    return true;
}

bool QNumberField::FocusIn()
{
    replacing = true;
    Invalidate(nullptr);
    return false;
}

// Edits the text in place, then asks for a repaint and notifies. Keys the field has no use for go
// to the window's own handler.
bool QNumberField::KeyPress(int key, int x, int y)
{
    const size_t n = strlen(text);
    bool changed = false;
    if (char c = NumberCharacter(key)) {
        if (replacing) {
            text[0] = 0;
            replacing = false;
        }
        // The length is taken again because the replacement above may have emptied the text. A
        // full field drops the character, which keeps text[MAX_LENGTH] free for the terminator.
        const size_t m = strlen(text);
        if (m < (size_t)MAX_LENGTH) {
            text[m] = c;
            text[m + 1] = 0;
        }
        changed = true;
    } else if (key == QKEY_BACKSPACE) {
        // Backspace ends the replacing state but takes off one character only: a selected "12.5"
        // becomes "12.", not an empty field.
        replacing = false;
        if (n > 0)
            text[n - 1] = 0;
        changed = true;
    } else if (key == QKEY_DELETE) {
        replacing = false;
        text[0] = 0;
        changed = true;
    } else {
        return QWindow::KeyPress(key, x, y);
    }
    Invalidate(nullptr);
    if (changed) {
        // The event carries no text or number. The text is already in its new state here, so the
        // receiver can read it with GetText.
        QEvent ev;
        memset(&ev, 0, sizeof ev);
        ev.type = EV_VALUE;
        ev.target = this;
        Notify(&ev);
    }
    return true;
}
