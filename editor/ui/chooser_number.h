// A number column of a chooser dialog: a list of common values, a slider over the number's range
// and a field beside it where the number can be typed. A value that no list entry matches is
// shown and kept until the user picks an entry, moves the slider or types another.
#ifndef LACQUER_CHOOSER_NUMBER_H
#define LACQUER_CHOOSER_NUMBER_H

#include "core/chooser.h"

struct QEvent;
class QListBox;
class QNumberField;
class QProp;
class QWindow;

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
