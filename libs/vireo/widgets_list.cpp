// List box, scroll bar, prop (proportional slider) and group frame.
#include "vireo/widgets.h"
#include "vireo/widgets_internal.h"

#include "vireo/app.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/event.h"
#include "vireo/font.h"
#include "vireo/log.h"
#include "vireo/qmem.h"
#include "vireo/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Clears the whole event first, so that fields not set here, such as the pointer position, reach
// the receiver as zero.
void NotifyFrom(QWindow *from, int type, int code)
{
    QEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.type = type;
    ev.code = code;
    ev.target = from;
    from->Notify(&ev);
}

// Letters typed within this many milliseconds of each other make one prefix.
const uint32_t TYPE_AHEAD_MS = 1000;

// Modifier bits of a key code; shift alone does not change what a letter selects.
const int KEY_SHIFT = 0x10000;
const int KEY_MODIFIERS = 0x7FFF0000;

// Whether the text starts with the lower-case prefix of n characters, ignoring case. Leading
// characters that are no letter or digit ("$", "*") are skipped when the text itself does not
// match, so that "t" finds "$trackenvmap".
bool StartsWith(const char *text, const char *prefix, int n)
{
    // Only the text's characters are lowered, so the prefix must already be lower case. The test
    // for the terminator comes first and stops a short text from being read past its end.
    auto match = [&](const char *t) {
        for (int i = 0; i < n; i++)
            if (!t[i] || tolower((unsigned char)t[i]) != prefix[i])
                return false;
        return true;
    };
    if (!text)
        return false;
    if (match(text))
        return true;
    // For "$trackenvmap" and "t" the first try fails on '$', the loop steps over it and the second
    // try matches.
    while (*text && !isalnum((unsigned char)*text))
        text++;
    return match(text);
}

} // namespace

// ---- QListBox ----

QListBox::QListBox(QWindow *parent, const QRect &r, int flags)
    : QWindow(parent, r.x, r.y, r.width, r.height),
      scrollBar(nullptr), listFlags(flags), top(0), visible(0), items(nullptr), count(0),
      capacity(10), font(DefaultFont()), typedLength(0), typedAt(0)
{
    typed[0] = 0;
    SetTabIndex(-2);
    // If this fails, capacity 0 equals count 0, so the first AddString tries to allocate again.
    items = (QListItem *)QCalloc(sizeof(QListItem) * capacity);
    if (!items)
        capacity = 0;
    // The rows have 4 pixels of frame above and below them: a box 100 high with a 13 pixel font
    // shows 92 / 13 = 7 lines.
    int fh = FontHeight(font);
    // A box too low for one line shows none (a negative count would upset the scroll range).
    if (fh != 0 && r.height > 8)
        visible = (r.height - 8) / fh;
    Create();
    // The bar is 17 pixels wide and ends 2 pixels short of the box's right edge. Its rectangle is
    // given in the same coordinates as r, not relative to the box.
    scrollBar = new QScrollBar(this, QRect(r.x + r.width - 19, r.y + 2, 17, r.height - 4), true);
    // Sends the bar's events to this box, whose ProcessEvent takes the new top line from them.
    scrollBar->SetEventTarget(this);
    // An empty box has nothing to scroll: the knob fills the track until items come.
    scrollBar->GetProp()->SetRange(0, 0, -1);
    scrollBar->GetProp()->SetProportion(visible, 0, -1);
}

QListBox::~QListBox()
{
    // The texts go first, because the array holds the only pointers to them.
    for (int i = 0; i < count; i++)
        QFree(items[i].text);
    QFree(items);
    delete scrollBar;
}

bool QListBox::AddString(const char *text)
{
    if (count == capacity) {
        // The larger array is obtained before the old one is released, so a failure leaves the
        // list as it was. The text pointers move across with the copy, so the strings themselves
        // must not be freed here.
        QListItem *grown = (QListItem *)QCalloc(sizeof(QListItem) * (capacity + 10));
        if (!grown) {
            QError("QListBox: no memory to add string");
            return false;
        }
        if (items && count > 0)
            memcpy(grown, items, sizeof(QListItem) * count);
        QFree(items);
        items = grown;
        capacity += 10;
    }
    QListItem &it = items[count];
    it.text = QStrDup(text ? text : "");
    it.flags = 0;
    it.indent = 0;
    it.spare1 = it.spare2 = 0;
    count++;
    if (scrollBar && scrollBar->GetProp()) {
        // The highest top line is count - visible: 25 items with 7 visible give a range of 0 to 18
        // and a knob of 28 percent. With fewer items than lines the difference is negative, and
        // SetRange raises it to 0.
        scrollBar->GetProp()->SetRange(0, count - visible, -1);
        scrollBar->GetProp()->SetProportion(visible, count, -1);
    }
    return true;
}

// An index outside the list is ignored. In a multiple selection box the item joins those already
// selected.
void QListBox::Select(int index)
{
    if (index < 0 || index >= count)
        return;
    if (!(listFlags & LISTBOX_MULTI))
        ClearSelection();
    items[index].flags |= 1;
    // The flag is set before this, so a receiver that asks GetSelected sees the new state. The box
    // must outlive the notification, as it is used again right after.
    NotifyFrom(this, EV_NOTIFY, 0);
    Invalidate(nullptr);
}

void QListBox::SelectVisible(int index)
{
    if (index < 0 || index >= count)
        return;
    Select(index);
    // Scrolls no further than needed. With top 0 and 7 visible lines, item 9 gives top 9 - 7 + 1 =
    // 3, which puts it on the last line.
    int t = top;
    if (index < t)
        t = index;
    else if (visible > 0 && index >= t + visible)
        t = index - visible + 1;
    if (t != top) {
        // SetValue sends no event, so top is changed here as well as in the prop to keep the two
        // in step.
        top = t;
        if (scrollBar && scrollBar->GetProp())
            scrollBar->GetProp()->SetValue(top, -1);
    }
}

int QListBox::WidthForTexts(const char *const *texts, int n)
{
    QFont *f = DefaultFont();
    int widest = 0;
    for (int i = 0; f && i < n; i++)
        if (texts[i])
            widest = std::max(widest, f->GetWidth(texts[i]));
    // The item rectangle is the box less the scroll bar and 8 pixels of frame.
    return widest + 17 + 8;
}

int QListBox::TypeAhead(char c)
{
    const uint32_t now = plat::TimeMs();
    // The unsigned subtraction stays right when the millisecond clock wraps round to 0. A prefix
    // of 31 characters fills the buffer up to its terminator, so the next character starts a new
    // one.
    if (typedLength == 0 || now - typedAt > TYPE_AHEAD_MS || typedLength >= (int)sizeof typed - 1)
        typedLength = 0;
    typedAt = now;
    typed[typedLength++] = (char)tolower((unsigned char)c);
    typed[typedLength] = 0;
    // The same letter again steps through the items starting with it; a longer prefix first
    // tries the selected item itself, which may still match.
    bool repeated = true;
    for (int i = 1; i < typedLength; i++)
        repeated = repeated && typed[i] == typed[0];
    // Typing "tt" searches for "t" from the item after the selection, while "ta" searches for both
    // letters from the selected item on. With "tree" selected above "table", "t" moves to "table"
    // and a quick "a" then stays there.
    const int n = repeated ? 1 : typedLength;
    const int sel = GetSelected();
    const int from = repeated || sel < 0 ? sel + 1 : sel;
    // The search wraps round the end and visits each item once, so a letter that only the selected
    // item matches comes back to that item.
    for (int k = 0; k < count; k++) {
        const int i = (from + k) % count;
        if (StartsWith(items[i].text, typed, n))
            return i;
    }
    return -1;
}

// Handles the list's keys when no modifier but shift is held and the list has items. Otherwise the
// window's handler gets the key.
bool QListBox::KeyPress(int key, int x, int y)
{
    const int code = key & ~KEY_MODIFIERS;
    if ((key & KEY_MODIFIERS & ~KEY_SHIFT) == 0 && count > 0) {
        const int sel = GetSelected();
        // A page is one line less than the box shows, so one line stays in sight as context. It is
        // at least 1, so the key still moves in a very low box.
        const int page = std::max(1, visible - 1);
        // -2 means the key is not the list's and goes on to the window. -1 comes from TypeAhead
        // when nothing matches: the key is used up, but the selection stays.
        int to = -2;
        switch (code) {
        // Without a selection sel is -1, so Up, Down and Page Up go to item 0, and Page Down
        // counts its page from item 0.
        case QKEY_UP: to = sel < 0 ? 0 : std::max(0, sel - 1); break;
        case QKEY_DOWN: to = std::min(count - 1, sel + 1); break;
        case QKEY_HOME: to = 0; break;
        case QKEY_END: to = count - 1; break;
        case QKEY_PAGE_UP: to = std::max(0, sel - page); break;
        case QKEY_PAGE_DOWN: to = std::min(count - 1, std::max(0, sel) + page); break;
        default:
            // Letters come as their capitals' codes, digits as themselves (shifted they are
            // other characters).
            if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9' && !(key & KEY_SHIFT)))
                to = TypeAhead((char)code);
            break;
        }
        if (to != -2) {
            // A key that leaves the selection where it is tells nobody.
            if (to >= 0 && to != sel)
                SelectVisible(to);
            return true;
        }
    }
    return QWindow::KeyPress(key, x, y);
}

// In a multiple selection box this is the selected item nearest the start of the list, not the
// latest one chosen.
int QListBox::GetSelected() const
{
    for (int i = 0; i < count; i++)
        if (items[i].flags & 1)
            return i;
    return -1;
}

// Clears only the selection bit, so dimmed items stay dimmed. It sends no event.
void QListBox::ClearSelection()
{
    for (int i = 0; i < count; i++)
        items[i].flags &= ~1;
    Invalidate(nullptr);
}

const char *QListBox::GetItemText(int index) const
{
    return (index >= 0 && index < count) ? items[index].text : nullptr;
}

bool QListBox::IsItemSelected(int index) const
{
    return index >= 0 && index < count && (items[index].flags & 1);
}

// Leaves 4 pixels on either side of the text, and the scroll bar's width. WidthForTexts adds the
// same amounts back.
void QListBox::GetItemSize(int &width, int &height)
{
    width = rect.width - (scrollBar ? scrollBar->GetWidth() : 0) - 8;
    height = FontHeight(font);
}

void QListBox::GetItemRect(int index, QRect &out)
{
    int w, h;
    GetItemSize(w, h);
    // Rows count from the top line: with top 3 and 13 pixel lines, item 5 starts at 13 * 2 + 4 =
    // 30. Items scrolled off above get a negative y.
    out = QRect(4, h * (index - top) + 4, w, h);
}

void QListBox::DrawItem(int index)
{
    if (index < 0 || index >= count)
        return;
    QRect r;
    GetItemRect(index, r);
    bool sel = (items[index].flags & 1) != 0;
    if (sel)
        canvas->SetColor(0, 0, 128, 255);
    else
        canvas->SetColor(PX_WHITE);
    canvas->FillRect(r);
    canvas->SetFont(font);
    // A dimmed item that is selected gets a lighter grey, because it stands on dark blue instead
    // of white.
    if ((items[index].flags & 2) && sel)
        canvas->SetColor(190, 190, 190, 255);
    else if (items[index].flags & 2)
        canvas->SetColor(128, 128, 128, 255);
    else
        canvas->SetColor(sel ? PX_WHITE : PX_BLACK);
    const char *text = items[index].text;
    // The indent moves the text right and takes the same amount off its room, so the text still
    // ends inside the row.
    canvas->Text(text, r.x + items[index].indent, r.y, FittingLength(text, r.width - items[index].indent));
}

void QListBox::SetItemDimmed(int index, bool dimmed)
{
    if (index < 0 || index >= count)
        return;
    items[index].flags = dimmed ? (items[index].flags | 2) : (items[index].flags & ~2);
    Invalidate(nullptr);
}

int QListBox::FittingLength(const char *text, int width) const
{
    if (!text || !font || width <= 0)
        return 0;
    // Whole characters only: the line stops before the first one that would cross the edge.
    int n = 0, x = 0;
    for (; text[n]; n++) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. With 6
        // pixel characters and a width of 20, three fit, as the fourth would reach 24.
        x += font->GetWidth((unsigned char)text[n]);
        if (x > width)
            break;
    }
    return n;
}

void QListBox::Paint(QRect *)
{
    const int w = rect.width, h = rect.height;
    const int s = scrollBar ? scrollBar->GetWidth() : 0;
    int iw, lh;
    GetItemSize(iw, lh);
    canvas->OutlineDown(0, 0, w, h);
    // When the items fill the visible lines, DrawItem paints each row's background, so only the
    // margins are filled here. The whole inside is filled only when some lines have no item.
    canvas->SetColor(PX_WHITE);
    if (count < top + visible)
        canvas->FillRect(2, 2, w - s - 4, h - 4);
    canvas->FillRect(2, 2, w - s - 4, 2);
    canvas->FillRect(2, 2, 2, h - 4);
    canvas->FillRect(w - s - 4, 2, 2, h - 4);
    // Covers the strip left below the last row. This band is a full line high and can overlap that
    // row, so it must be painted before the items.
    canvas->FillRect(2, h - lh - 2, w - s - 4, lh);
    for (int i = top; i < top + visible && i < count; i++)
        DrawItem(i);
    if (HasFocus())
        canvas->DottedRect(2, 2, w - s - 4, h - 4);
}

bool QListBox::ProcessEvent(QEvent *event)
{
    if (!event)
        return false;
    if (scrollBar && event->target == scrollBar) {
        if (event->type == EV_VALUE || event->type == EV_NOTIFY) {
            // The bar has already updated its prop before it notifies, so the value read here is
            // the new top line.
            top = scrollBar->GetProp()->GetValue(-1);
            Invalidate(nullptr);
            return true;
        }
        return false;
    }
    if (event->type == EV_BUTTONPRESS || event->type == EV_DOUBLECLICK) {
        WindowManager *wm = WM();
        if (wm && event->type == EV_BUTTONPRESS && GetTabIndex() >= 0)
            wm->SetFocus(this);
        // Only rows on screen are tried, so a press on the margin or below the last item selects
        // nothing. A press selects the item, and a double click reports it as chosen only if it is
        // selected.
        for (int i = top; i < top + visible && i < count; i++) {
            QRect r;
            GetItemRect(i, r);
            if (r.Contains(event->x, event->y)) {
                if (event->type == EV_BUTTONPRESS)
                    Select(i);
                else if (IsItemSelected(i))
                    NotifyFrom(this, EV_NOTIFY, LISTBOX_ACTIVATED);
                break;
            }
        }
        // The press also travels on to the parent.
        return false;
    }
    return QWindow::ProcessEvent(event);
}

// ---- QScrollBar ----

QScrollBar::QScrollBar(QWindow *parent, const QRect &r, bool vertical)
    : QWindow(parent, r.x, r.y, r.width, r.height), first(nullptr), second(nullptr), prop(nullptr)
{
    Create();
    // The buttons sit at the two ends and the prop takes the track between them: a vertical bar 96
    // high leaves it 96 - 32 = 64 pixels. Their events are directed to the bar, which passes them
    // on as its own.
    if (vertical) {
        first = new QButton(this, QRect(r.x, r.y, r.width, 16), "$UP");
        second = new QButton(this, QRect(r.x, r.y + r.height - 16, r.width, 16), "$DOWN");
        prop = new QProp(this, QRect(r.x, r.y + 16, r.width, r.height - 32), PROP_VERTICAL, 0);
    } else {
        first = new QButton(this, QRect(r.x, r.y, 17, r.height), "$LEFT");
        second = new QButton(this, QRect(r.x + r.width - 17, r.y, 17, r.height), "$RIGHT");
        prop = new QProp(this, QRect(r.x + 17, r.y, r.width - 34, r.height), PROP_HORIZONTAL, 0);
    }
    first->ClearTabIndex();
    second->ClearTabIndex();
    first->SetEventTarget(this);
    second->SetEventTarget(this);
    prop->SetEventTarget(this);
}

QScrollBar::~QScrollBar()
{
    delete first;
    delete second;
    delete prop;
}

bool QScrollBar::ProcessEvent(QEvent *event)
{
    if (!event || !prop)
        return false;
    if (event->type == EV_NOTIFY && (event->target == first || event->target == second)) {
        int step = event->target == first ? -1 : 1;
        // The prop is moved before the event goes on, because the owner reads the value from the
        // prop. SetValue keeps the step inside the range and sends nothing, so the owner gets one
        // event a click.
        prop->SetValue(prop->GetValue(-1) + step, -1);
        event->target = this;
        Notify(event);
        return true;
    }
    if ((event->type == EV_NOTIFY || event->type == EV_VALUE) && event->target == prop) {
        event->target = this;
        Notify(event);
        return true;
    }
    // Its own repaint and the rest: the window's handlers.
    return QWindow::ProcessEvent(event);
}

// ---- QProp ----

QProp::QProp(QWindow *parent, const QRect &r, int orient, int flags)
    : QWindow(parent, r.x, r.y, r.width, r.height), propFlags(flags), dragging(0),
      orientation(orient)
{
    for (int a = 0; a < 2; a++) {
        minimum[a] = 0;
        maximum[a] = 100;
        size[a] = 50;
        page[a] = 25;
        value[a] = 0;
        anchor[a] = 0;
    }
    SetEventMask(7);
    CompressMotion();
    Create();
}

QProp::~QProp() {}

int QProp::Axis(int axis) const
{
    if (axis == 0 || axis == 1)
        return axis;
    // The values of PROP_HORIZONTAL and PROP_VERTICAL double as the array index, 0 for x and 1 for
    // y.
    return (orientation == PROP_HORIZONTAL || orientation == PROP_VERTICAL) ? orientation : 0;
}

// The axis must already be 0 or 1, as it indexes the arrays directly. Callers resolve -1 through
// Axis first.
int QProp::Clamp(int64_t v, int axis) const
{
    if (v < minimum[axis])
        return minimum[axis];
    if (v > maximum[axis])
        return maximum[axis];
    return (int)v;
}

int QProp::EventCode() const
{
    return orientation == PROP_BOTH ? 0 : value[Axis(-1)];
}

int QProp::GetValue(int axis) const
{
    return value[Axis(axis)];
}

void QProp::SetRange(int lo, int hi, int axis)
{
    int a = Axis(axis);
    minimum[a] = lo;
    // A reversed range collapses to the single value lo, so minimum never exceeds maximum, which
    // Clamp depends on.
    maximum[a] = hi > lo ? hi : lo;
    Invalidate(nullptr);
}

void QProp::SetProportion(int shown, int total, int axis)
{
    int a = Axis(axis);
    // 7 shown of 25 gives 28 percent and a page step of 14. A total of 0 counts as everything
    // shown, which also avoids dividing by zero.
    int64_t k = total == 0 ? 100 : (int64_t)shown * 100 / total;
    if (k > 100)
        k = 100;
    if (k < 10)
        k = 10;
    size[a] = (int)k;
    page[a] = size[a] / 2;
}

void QProp::SetValue(int v, int axis)
{
    int a = Axis(axis);
    value[a] = Clamp(v, a);
    Invalidate(nullptr);
}

// The knob's offset along one axis: the free track length scaled by where the value sits in the
// range (measured from the minimum, so ranges that do not start at 0 work too). A range may
// span the whole int, so the differences are taken in 64 bits.
static int KnobOffset(int track, int knob, int v, int lo, int hi)
{
    // A range of one value leaves the knob at the start and would otherwise divide by zero. For a
    // track of 100, a knob of 28 and value 9 in 0 to 18, the offset is 72 * 9 / 18 = 36.
    if (hi == lo)
        return 0;
    return (int)((int64_t)(track - knob) * ((int64_t)v - lo) / ((int64_t)hi - lo));
}

void QProp::KnobRect(QRect &out)
{
    const int w = rect.width, h = rect.height;
    // The knob starts as the whole window and is cut down only along the axes the prop moves on,
    // so a vertical knob keeps the full width.
    out = QRect(0, 0, w, h);
    if (orientation == PROP_VERTICAL || orientation == PROP_BOTH) {
        int kh = (int)((int64_t)h * size[1] / 100);
        out.y = KnobOffset(h, kh, value[1], minimum[1], maximum[1]);
        out.height = kh;
    }
    if (orientation == PROP_HORIZONTAL || orientation == PROP_BOTH) {
        int kw = (int)((int64_t)size[0] * w / 100);
        out.x = KnobOffset(w, kw, value[0], minimum[0], maximum[0]);
        out.width = kw;
    }
}

void QProp::Paint(QRect *)
{
    canvas->SetColor(PX_DARKGREY);
    canvas->FillRect(0, 0, rect.width, rect.height);
    QRect k;
    KnobRect(k);
    canvas->FillFace(k.x + 2, k.y + 2, k.width - 4, k.height - 4, true);
    canvas->Outline(k.x, k.y, k.width, k.height);
    if ((propFlags & PROP_SHOWVALUE) && orientation != PROP_BOTH) {
        // The longest int, -2147483648, takes 11 characters and a terminator, so it fits.
        char buf[16];
        snprintf(buf, sizeof(buf), "%d", value[Axis(-1)]);
        valueText = buf;
    }
    if (!valueText.IsEmpty()) {
        QFont *f = DefaultFont();
        canvas->SetFont(f);
        canvas->SetColor(0, 0, 0, 255);
        int tw = f ? f->GetWidth(valueText.GetText()) : 0;
        canvas->Text(valueText.GetText(), k.x + k.width / 2 - tw / 2,
                     k.y + (k.height - FontHeight(f)) / 2 + 1, -1);
    }
}

// A press on the knob starts a drag, and one beside it moves the value by a page. With value 50
// and a page of 25, a press below a vertical knob gives 75.
bool QProp::ButtonPress(int button, int x, int y)
{
    if (button != 1)
        return false;
    QRect k;
    KnobRect(k);
    if (k.Contains(x, y)) {
        dragging = 1;
        anchor[0] = x;
        anchor[1] = y;
        // With the grab set, the drag can go on when the pointer leaves the prop. ButtonRelease
        // gives it back.
        if (WindowManager *wm = WM())
            wm->SetGrab(this);
        return true;
    }
    // A click on the track pages towards the pointer.
    if (orientation == PROP_VERTICAL || orientation == PROP_BOTH)
        value[1] = Clamp(y < k.y ? (int64_t)value[1] - page[1] : (int64_t)value[1] + page[1], 1);
    if (orientation == PROP_HORIZONTAL || orientation == PROP_BOTH)
        value[0] = Clamp(x < k.x ? (int64_t)value[0] - page[0] : (int64_t)value[0] + page[0], 0);
    // ButtonRelease does nothing unless a drag is on, so one is declared here to have it repaint
    // and send the EV_NOTIFY of a finished change.
    dragging = 1;
    ButtonRelease(1, x, y);
    Paint(nullptr);
    return true;
}

bool QProp::ButtonRelease(int button, int, int)
{
    if (button != 1 || !dragging)
        return false;
    if (WindowManager *wm = WM())
        wm->ReleaseGrab();
    // Cleared before the notification, so a receiver that asks IsDragging finds the drag over.
    dragging = 0;
    Paint(nullptr);
    NotifyFrom(this, EV_NOTIFY, EventCode());
    return true;
}

// The value a knob offset stands for: the inverse of KnobOffset.
static int64_t DragValue(int offset, int free, int lo, int hi)
{
    // Offset 36 of 72 free pixels in a range of 0 to 18 gives 9. A knob that fills the track
    // leaves no free pixels, and dividing by 1 then avoids a division by zero. The result may lie
    // outside the range until Clamp limits it.
    return (int64_t)offset * ((int64_t)hi - lo) / (free != 0 ? free : 1) + lo;
}

bool QProp::Motion(int x, int y)
{
    if (!dragging)
        return false;
    QRect o;
    KnobRect(o);
    const int dy = rect.height - o.height, dx = rect.width - o.width;
    // The pointer's movement since the anchor, added to the knob's present offset, is where the
    // knob should now start.
    value[1] = Clamp(DragValue(y + o.y - anchor[1], dy, minimum[1], maximum[1]), 1);
    value[0] = Clamp(DragValue(x + o.x - anchor[0], dx, minimum[0], maximum[0]), 0);
    QRect n;
    KnobRect(n);
    if (n.x != o.x || n.y != o.y) {
        Paint(nullptr);
        NotifyFrom(this, EV_VALUE, EventCode());
    }
    // The anchor moves only as far as the knob did, so small movements add up. With 60 free pixels
    // and a range of 0 to 3, 10 pixels change nothing, and at 20 the value becomes 1 and the
    // anchor follows by 20.
    anchor[0] += n.x - o.x;
    anchor[1] += n.y - o.y;
    return false;
}

// ---- QGroup ----

QGroup::QGroup(QWindow *parent, const QRect &r, const char *cap)
    : QWindow(parent, r.x, r.y, r.width, r.height), captionColor(new QColor(0, 0, 0, 255)),
      caption(cap), font(DefaultFont())
{
    Create();
}

QGroup::~QGroup()
{
    delete captionColor;
}

void QGroup::Paint(QRect *)
{
    // Lowers the frame's top line to half the caption's ascent, so that it runs level with the
    // middle of the letters.
    const int a = (caption && font) ? font->GetAscent() / 2 : 0;
    canvas->Outline(0, a, rect.width, rect.height - a);
    if (caption) {
        canvas->SetFont(font);
        if (WindowManager *wm = WM()) {
            // Wipes the frame line behind the caption, with 4 pixels to spare on each side of the
            // text that starts at x = 10. It has to come after the outline and before the text.
            QRect behind(6, 0, (font ? font->GetWidth(caption) : 0) + 8, FontHeight(font));
            wm->PaintBackground(this, &behind);
        }
        canvas->SetColor(captionColor);
        canvas->Text(caption, 10, 0, -1);
    }
}
