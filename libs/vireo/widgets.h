// The library's widgets, all soft windows painting through their canvas with the application's
// default font: label, push button, radio button, title bar (simple widgets), list box,
// scroll bar, prop (proportional slider) and group frame (composite widgets) and number field. Widgets report a
// click with an EV_NOTIFY event whose target is the widget; props and scroll bars report a value
// being dragged with EV_VALUE.
#ifndef VIREO_WIDGETS_H
#define VIREO_WIDGETS_H

#include "vireo/object.h"
#include "vireo/qstring.h"
#include "vireo/window.h"

class QColor;
class QBitMap;
class QImage;
class QFont;

// Flag bit of QLabel's constructor: the text is an image file name.
const int LABEL_IMAGE = 1;

class QLabel : public QWindow
{
public:
    // Sizes itself to its text (widest line by number of lines) or to its picture.
    QLabel(QWindow *parent, const QRect &r, const char *text, int flags = 0);
    ~QLabel() override;
    const char *ClassName() const override { return "label"; }
    void Paint(QRect *area) override;
    // Any button: posts EV_NOTIFY with the label as target.
    bool ButtonPress(int button, int x, int y) override;

    const char *GetText() const { return text; }
    // Replaces the text of a text label and sizes the label to it.
    void SetText(const char *text);
    QBitMap *GetBitMap() const { return bitmap; }

protected:
    // Sizes a text label to its widest line by its number of lines.
    void SizeToText();

    QColor *textColor;
    char *text;
    QBitMap *bitmap;  // what is shown: the image's pixels or a blank stand-in
    QImage *image;    // owned
    QFont *font;
    QBitMap *blank;   // owned stand-in for an image that did not load
};

// Bit of QButton's buttonFlags: a shortcut key press is passed on after the click.
const int BUTTON_PASSKEY = 4;

// States of a QButton.
enum
{
    BUTTON_UP = 0,
    BUTTON_DOWN = 1,     // pressed, pointer inside
    BUTTON_DOWN_OUT = 2, // pressed, pointer outside
};

class QButton : public QWindow
{
public:
    // The text may be one of the icon names "$PLAY", "$REVERSE", "$LEFT", "$RIGHT", "$REWIND",
    // "$FORWARD", "$UP", "$DOWN".
    QButton(QWindow *parent, const QRect &r, const char *text);
    ~QButton() override;
    const char *ClassName() const override { return "button"; }
    void Paint(QRect *area) override;
    bool ButtonPress(int button, int x, int y) override;
    bool ButtonRelease(int button, int x, int y) override;
    // Enter while focused or the shortcut key: a click with a 200 ms pressed look.
    bool KeyPress(int key, int x, int y) override;
    bool Motion(int x, int y) override;
    bool Enter() override { return true; }
    bool Leave() override { return true; }

    void SetText(const char *text);
    const char *GetText() const { return text; }
    void SetPassKey(bool on);
    void SetShortcut(int key) { shortcut = key; }
    int GetShortcut() const { return shortcut; }
    void SetTextStyle(int style) { textStyle = style; }
    void SetClickType(int type) { clickType = type; }
    int GetState() const { return state; }
    QColor *GetTextColor() const { return textColor; }

protected:
    // Draws the named icon; false when the text is no icon name.
    bool DrawIcon();
    void SetState(int s);

    QColor *textColor;
    int state;
    int textStyle;
    int buttonFlags;
    char *text;
    QFont *font;
    int shortcut;
    int clickType;
};

class QRadio : public QWindow
{
public:
    // Radio buttons with the same group value exclude each other.
    QRadio(QWindow *parent, const QRect &r, const char *text, void *group);
    ~QRadio() override;
    const char *ClassName() const override { return "radio"; }
    void Paint(QRect *area) override;
    bool ButtonPress(int button, int x, int y) override;
    bool ButtonRelease(int button, int x, int y) override;
    // No key clicks a radio button, and it does no TAB focus cycling.
    bool KeyPress(int key, int x, int y) override;

    // Stores the selection without repainting.
    void SetSelected(bool on) { selected = on ? 1 : 0; }
    bool IsSelected() const { return selected != 0; }
    bool IsPressed() const { return pressed != 0; }
    void *GetGroup() const { return group; }
    const char *GetText() const { return text; }

protected:
    QColor *textColor;
    int pressed;
    int selected;
    char *text;
    QFont *font;
    int shortcut;
    int clickType;
    void *group;
};

class QTitleBar : public QWindow
{
public:
    // Spans the parent's width inside a 2-pixel margin; a null font is the default font.
    QTitleBar(QWindow *parent, const char *title, QFont *font = nullptr);
    ~QTitleBar() override;
    const char *ClassName() const override { return "titlebar"; }
    void Paint(QRect *area) override;
    // A click of the close box becomes EV_CLOSE for the parent.
    bool ProcessEvent(QEvent *event) override;

    QButton *GetCloseButton() const { return closeButton; }
    const char *GetTitle() const { return title ? title : ""; }
    // Replaces the title, in the window system's frame too; the caller repaints the bar.
    void SetTitle(const char *text);

protected:
    void ShowInFrame();

    QButton *closeButton;
    QFont *font;
    char *title;
};

class QScrollBar;
class QProp;

// Bit of QListBox's listFlags: several items may be selected.
const int LISTBOX_MULTI = 1;
// Code of the EV_NOTIFY a list box sends when an item is double-clicked (after the one of its
// selection, whose code is 0): the item is chosen, as OK would.
const int LISTBOX_ACTIVATED = 1;

// One list box line.
struct QListItem
{
    char *text;      // owned
    int32_t flags;   // bit 0: selected, bit 1: dimmed (drawn greyed)
    int32_t indent;  // x indent of the text in pixels
    int32_t spare1;
    int32_t spare2;
};

// A list box takes the keyboard focus (a click or TAB): Up, Down, Home, End, Page Up and Page
// Down move the selection, and typed letters or digits select the next item starting with them
// (letters typed in quick succession make a longer prefix).
class QListBox : public QWindow
{
public:
    QListBox(QWindow *parent, const QRect &r, int listFlags = 0);
    ~QListBox() override;
    const char *ClassName() const override { return "listbox"; }
    void Paint(QRect *area) override;
    bool ProcessEvent(QEvent *event) override;
    bool KeyPress(int key, int x, int y) override;
    virtual void GetItemSize(int &width, int &height);
    virtual void DrawItem(int index);

    // Appends a copy of the text; false (list unchanged) when the array cannot grow.
    bool AddString(const char *text);
    // Selects an item (single selection clears the others first) and notifies.
    void Select(int index);
    // The first selected item, or -1.
    int GetSelected() const;
    void ClearSelection();
    // Draws an item's text greyed (an entry that can still be chosen but stands for something
    // missing, such as a file that is gone).
    void SetItemDimmed(int index, bool dimmed);

    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }
    int GetTop() const { return top; }
    int GetVisible() const { return visible; }
    const char *GetItemText(int index) const;
    bool IsItemSelected(int index) const;
    QScrollBar *GetScrollBar() const { return scrollBar; }
    // The rectangle of item index in window coordinates.
    void GetItemRect(int index, QRect &out);
    // Selects an item (see Select) and scrolls it into view.
    void SelectVisible(int index);
    // The width a list box needs to show each of the texts whole beside its scroll bar, in the
    // application's default font.
    static int WidthForTexts(const char *const *texts, int count);

protected:
    // How many leading characters of the text fit into width pixels.
    int FittingLength(const char *text, int width) const;
    // The item the typed character selects: the next one after the selection whose text starts
    // with the prefix typed so far; -1 when none does.
    int TypeAhead(char c);

    QScrollBar *scrollBar;
    int listFlags;
    int top;
    int visible;
    QListItem *items;
    int count;
    int capacity;
    QFont *font;
    char typed[32];   // the prefix typed so far, lower case
    int typedLength;
    uint32_t typedAt; // when its last character was typed (milliseconds)
};

class QScrollBar : public QWindow
{
public:
    QScrollBar(QWindow *parent, const QRect &r, bool vertical);
    ~QScrollBar() override;
    const char *ClassName() const override { return "scrollbar"; }
    // Draws nothing: the buttons and the prop paint themselves.
    void Paint(QRect *) override {}
    bool ProcessEvent(QEvent *event) override;

    QButton *GetFirstButton() const { return first; }
    QButton *GetSecondButton() const { return second; }
    QProp *GetProp() const { return prop; }

protected:
    QButton *first;
    QButton *second;
    QProp *prop;
};

// Orientations of a QProp.
enum
{
    PROP_HORIZONTAL = 0,
    PROP_VERTICAL = 1,
    PROP_BOTH = 2,
};

// Bit of QProp's propFlags: the value is shown on the knob.
const int PROP_SHOWVALUE = 1;

class QProp : public QWindow
{
public:
    QProp(QWindow *parent, const QRect &r, int orientation, int propFlags = 0);
    ~QProp() override;
    const char *ClassName() const override { return "prop"; }
    void Paint(QRect *area) override;
    bool ButtonPress(int button, int x, int y) override;
    bool ButtonRelease(int button, int x, int y) override;
    bool Motion(int x, int y) override;

    // Axis -1 is the prop's own axis (its orientation, or 0 for both axes).
    int GetValue(int axis = -1) const;
    void SetRange(int minimum, int maximum, int axis = -1);
    // Knob size shown * 100 / total percent (10..100); the page step is half of it.
    void SetProportion(int shown, int total, int axis = -1);
    // Clamps to the range; sends no event.
    void SetValue(int value, int axis = -1);
    void KnobRect(QRect &out);

    int GetMinimum(int axis = -1) const { return minimum[Axis(axis)]; }
    int GetMaximum(int axis = -1) const { return maximum[Axis(axis)]; }
    int GetKnobSize(int axis = -1) const { return size[Axis(axis)]; }
    int GetPageStep(int axis = -1) const { return page[Axis(axis)]; }
    int GetOrientation() const { return orientation; }
    bool IsDragging() const { return dragging != 0; }

protected:
    int Axis(int axis) const;
    // Limits a value (computed in 64 bits, so that it may lie outside int) to the axis's range.
    int Clamp(int64_t value, int axis) const;
    // The value of the prop's own axis for its events: 0 for a two-axis prop.
    int EventCode() const;

    int propFlags;
    int dragging;
    int orientation;
    int minimum[2];
    int maximum[2];
    int size[2];
    int page[2];
    int value[2];
    int anchor[2];
    QString valueText;
};

// A one-line field for typing a number. It takes the keyboard focus (a click or TAB) and edits at
// the end of its text: digits, the decimal point ("." or ",") and "-" are appended, Backspace
// takes the last character off, Delete empties it. The first character typed after the field
// took the focus replaces the whole text (shown selected until then). Every change the user
// makes notifies with EV_VALUE; what the text means is the owner's business.
class QNumberField : public QWindow
{
public:
    static const int MAX_LENGTH = 24;

    QNumberField(QWindow *parent, const QRect &r);
    ~QNumberField() override;
    const char *ClassName() const override { return "numberfield"; }
    void Paint(QRect *area) override;
    bool ButtonPress(int button, int x, int y) override;
    bool KeyPress(int key, int x, int y) override;
    bool FocusIn() override;

    // Replaces the text (cut to MAX_LENGTH characters) without an event.
    void SetText(const char *text);
    const char *GetText() const { return text; }
    // Shows the text in red: the owner found it wrong.
    void SetWrong(bool on);
    bool IsWrong() const { return wrong; }

protected:
    char text[MAX_LENGTH + 1];
    bool replacing; // the next character typed replaces the text
    bool wrong;
    QFont *font;
};

class QGroup : public QWindow
{
public:
    // The caption is not copied: the caller keeps it alive. Null draws only the frame.
    QGroup(QWindow *parent, const QRect &r, const char *caption);
    ~QGroup() override;
    const char *ClassName() const override { return "group"; }
    void Paint(QRect *area) override;

protected:
    QColor *captionColor;
    const char *caption;
    QFont *font;
};

#endif
