// Number columns of the chooser dialogs.
#include "chooser_number.h"

#include "panels.h"

#include "vireo/event.h"
#include "vireo/qmem.h"
#include "vireo/widgets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// A label whose text changes: the value beside the slider.
class ChooserValueText : public QLabel
{
public:
    // Sized for the widest text it will show.
    ChooserValueText(QWindow *parent, int x, int y) : QLabel(parent, QRect(x, y, 0, 0), "-00000.000") {}
    // The old text is freed before the copy is made, so t must not point into it. Keeping a copy
    // lets ShowValue pass a buffer on its stack.
    void SetText(const char *t)
    {
        QFree(text);
        text = QStrDup(t);
        Invalidate(nullptr);
    }
};

namespace {

// Slider steps per unit: 100 for 2 decimals. Format clamps to the same 0 to 4, so one step matches
// the last digit shown.
float Scale(int decimals)
{
    return std::pow(10.0f, (float)(decimals < 0 ? 0 : decimals > 4 ? 4 : decimals));
}

void Format(float v, int decimals, char *out, size_t size)
{
    snprintf(out, size, "%.*f", decimals < 0 ? 0 : decimals > 4 ? 4 : decimals, v);
}

} // namespace

// The column must start empty, as i doubles as the entry index. Commit writes through the stored
// pointer, so the number must outlive the control.
void FillNumberColumn(ChooserColumn &column, ChooserNumber &number, const float *common, int count)
{
    column.number = &number;
    column.preselected = -1;
    // The labels and keys must outlive the column: keep them with the column.
    for (int i = 0; i < count && i < CHOOSER_MAX_ENTRIES; i++)
    {
        Format(common[i], number.decimals, column.numberTexts[i], sizeof column.numberTexts[i]);
        column.Add(column.numberTexts[i], column.numberTexts[i]);
        // The tolerance is half a step: with 2 decimals 0.253 selects the entry 0.25, but 0.256
        // does not. The first match wins.
        if (column.preselected < 0 && std::fabs(common[i] - number.value) < 0.5f / Scale(number.decimals))
            column.preselected = i;
    }
}

ChooserNumberControl::ChooserNumberControl(QWindow *dialog, int x, int y, ChooserColumn *c)
    : column(c), list(nullptr), slider(nullptr), text(nullptr), value(c->number ? c->number->value : 0),
      changed(false)
{
    const ChooserNumber *n = c->number;
    list = new QListBox(dialog, QRect(x, y, 110, 150));
    list->ClearSelection();
    for (int e = 0; e < c->count; e++)
        list->AddString(c->labels[e]);
    if (c->preselected >= 0)
        list->Select(c->preselected);
    slider = new QProp(dialog, QRect(x, y + 156, 110, 18), PROP_HORIZONTAL);
    const float scale = Scale(n ? n->decimals : 0);
    // The slider counts whole steps: 0 to 2.5 with 2 decimals becomes 0 to 250.
    slider->SetRange((int)std::lround((n ? n->minimum : 0) * scale), (int)std::lround((n ? n->maximum : 1) * scale));
    slider->SetProportion(10, 100);
    slider->SetValue(SliderPosition(value));
    text = new ChooserValueText(dialog, x, y + 178);
    ShowValue();
}

ChooserNumberControl::~ChooserNumberControl()
{
    // The control owns its three widgets; the column and its number stay with the caller.
    delete text;
    delete slider;
    delete list;
}

int ChooserNumberControl::SliderPosition(float v) const
{
    const ChooserNumber *n = column->number;
    return (int)std::lround(v * Scale(n ? n->decimals : 0));
}

void ChooserNumberControl::ShowValue()
{
    char t[32];
    Format(value, column->number ? column->number->decimals : 2, t, sizeof t);
    text->SetText(t);
}

bool ChooserNumberControl::HandleEvent(QEvent *event)
{
    if (event->target == list && event->type == EV_NOTIFY)
    {
        int i = list->GetSelected();
        if (i >= 0 && i < column->count)
        {
            // The value comes from the key's text, so a common value of 0.333 with 2 decimals is
            // taken as 0.33.
            value = (float)atof(column->keys[i]);
            changed = true;
            slider->SetValue(SliderPosition(value));
            slider->Invalidate(nullptr);
            ShowValue();
        }
        return true;
    }
    if (event->target == slider && (event->type == EV_VALUE || event->type == EV_NOTIFY))
    {
        const ChooserNumber *n = column->number;
        // Comparing steps rather than values keeps finer digits: with 2 decimals 0.333 sits at 33,
        // so a reported 33 keeps it and 34 makes it 0.34.
        int pos = slider->GetValue();
        // A click that leaves the knob where the kept value sits does not change the value.
        if (pos != SliderPosition(value))
        {
            value = pos / Scale(n ? n->decimals : 0);
            changed = true;
            // The new value may match no entry, so none stays selected.
            list->ClearSelection();
            list->Invalidate(nullptr);
            ShowValue();
        }
        return true;
    }
    return false;
}

void ChooserNumberControl::Commit()
{
    if (column->number)
    {
        // Written even when false, to clear a flag left from before. An untouched value is not
        // written back, so it keeps all its digits.
        column->number->changed = changed;
        if (changed)
            column->number->value = value;
    }
}
