// A number column of a chooser dialog: a list of common values, a slider over the number's range
// and the value as text beside it. A value that no list entry matches is shown and kept until
// the user picks an entry or moves the slider.
#ifndef LACQUER_CHOOSER_NUMBER_H
#define LACQUER_CHOOSER_NUMBER_H

struct QEvent;
class QListBox;
class QProp;
class QWindow;
class ChooserValueText;
struct ChooserColumn;

// What the caller gives a number column and reads back after OK.
struct ChooserNumber
{
    float minimum, maximum;
    int decimals; // slider steps are 10^-decimals
    float value;  // the current value in; the chosen value out (unchanged unless the user changed it)
    bool changed; // set when the user picked an entry or moved the slider
};

// Fills a column with common values (their keys are the numbers as text) and preselects the
// entry equal to the number's value, or none.
void FillNumberColumn(ChooserColumn &column, ChooserNumber &number, const float *common, int count);

class ChooserNumberControl
{
public:
    // The list at (x, y) 110 x 150 in the dialog, the slider and the value text under it.
    ChooserNumberControl(QWindow *dialog, int x, int y, ChooserColumn *column);
    ~ChooserNumberControl();

    QListBox *GetList() const { return list; }
    QProp *GetSlider() const { return slider; }
    // Follows the list's selection and the slider's moves; true when the event was one of them.
    bool HandleEvent(QEvent *event);
    // Writes the value into the column's number (on OK).
    void Commit();
    float GetValue() const { return value; }

private:
    void ShowValue();
    int SliderPosition(float v) const;

    ChooserColumn *column;
    QListBox *list;
    QProp *slider;
    ChooserValueText *text;
    float value;
    bool changed;
};

#endif
