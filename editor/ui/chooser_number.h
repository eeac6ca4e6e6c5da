// A number column of a chooser dialog: a list of common values, a slider over the number's range
// and a field beside it where the number can be typed. A value that no list entry matches is
// shown and kept until the user picks an entry, moves the slider or types another.
#ifndef LACQUER_CHOOSER_NUMBER_H
#define LACQUER_CHOOSER_NUMBER_H

struct QEvent;
class QListBox;
class QNumberField;
class QProp;
class QWindow;
struct ChooserColumn;

// What the caller gives a number column and reads back after OK.
struct ChooserNumber
{
    float minimum, maximum;
    int decimals; // values are rounded to 10^-decimals
    float value;  // the current value in; the chosen value out (unchanged unless the user changed it)
    bool changed; // set when the user picked an entry, moved the slider or typed a number
    // A slider for a range spanning powers of two: it runs from maximum / 256 to maximum with
    // an equal distance for each doubling; smaller values (zero, negative) are typed.
    bool logarithmic = false;
};

// Fills a column with common values (their keys are the numbers as text) and preselects the
// entry equal to the number's value, or none.
void FillNumberColumn(ChooserColumn &column, ChooserNumber &number, const float *common, int count);

// Reads a typed number: optional "-", digits with at most one decimal point ("," counts as
// one), nothing else. False when the text is none; value is then unchanged.
bool ParseTypedNumber(const char *text, float &value);

class ChooserNumberControl
{
public:
    // The list at (x, y) width x 150 in the dialog, the slider and the number field under it.
    ChooserNumberControl(QWindow *dialog, int x, int y, int width, ChooserColumn *column);
    ~ChooserNumberControl();

    QListBox *GetList() const { return list; }
    QProp *GetSlider() const { return slider; }
    QNumberField *GetField() const { return field; }
    // Follows the list's selection, the slider's moves and what is typed; true when the event
    // was one of them.
    bool HandleEvent(QEvent *event);
    // Whether the typed text is a number of the range; why not into reason (size bytes).
    bool IsValid(char *reason, int size) const;
    // Writes the value into the column's number (on OK).
    void Commit();
    float GetValue() const { return value; }

private:
    void ShowValue();
    int SliderPosition(float v) const;
    float SliderValue(int position) const;
    // Selects the list entry equal to the value, or none.
    void MatchList();

    ChooserColumn *column;
    QListBox *list;
    QProp *slider;
    QNumberField *field;
    float value;
    bool changed;
};

#endif
