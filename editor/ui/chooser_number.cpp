// Number columns of the chooser dialogs.
#include "chooser_number.h"

#include "vireo/event.h"
#include "vireo/widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// A logarithmic slider's steps: 100 for each doubling over eight doublings.
const int LOG_STEPS_PER_DOUBLING = 100, LOG_DOUBLINGS = 8;

} // namespace

// The control starts from the column's own value, even when no list entry equals it, and changed
// stays false until the user picks, slides or types something that is accepted.
ChooserNumberControl::ChooserNumberControl(QWindow *dialog, int x, int y, int width, ChooserColumn *c)
    : column(c), list(nullptr), slider(nullptr), field(nullptr), value(c->number ? c->number->value : 0), changed(false)
{
    const ChooserNumber *n = c->number;
    list = new QListBox(dialog, QRect(x, y, width, 150));
    list->ClearSelection();
    for (int e = 0; e < c->count; e++)
        list->AddString(c->labels[e]);
    if (c->preselected >= 0)
        list->SelectVisible(c->preselected);
    slider = new QProp(dialog, QRect(x, y + 156, width, 18), PROP_HORIZONTAL);
    if (n && n->logarithmic) {
        // A logarithmic slider runs from 0 to 800, whatever the number's range is; a linear one
        // counts in units of the last decimal kept.
        slider->SetRange(0, LOG_STEPS_PER_DOUBLING * LOG_DOUBLINGS);
    } else {
        const float scale = ChooserNumberScale(n ? n->decimals : 0);
        slider->SetRange((int)std::lround((n ? n->minimum : 0) * scale),
                         (int)std::lround((n ? n->maximum : 1) * scale));
    }
    slider->SetProportion(10, 100);
    slider->SetValue(SliderPosition(value));
    field = new QNumberField(dialog, QRect(x, y + 178, width, 22));
    ShowValue();
}

ChooserNumberControl::~ChooserNumberControl()
{
    delete field;
    delete slider;
    delete list;
}

// On a logarithmic slider, position 800 is the maximum and 0 is 1/256 of it. With a maximum of 256
// the lowest is 1, so a value of 8 sits at 100 * log2(8) = 300.
int ChooserNumberControl::SliderPosition(float v) const
{
    const ChooserNumber *n = column->number;
    if (n && n->logarithmic) {
        const float lowest = n->maximum / (1 << LOG_DOUBLINGS);
        // Negated so that NaN also lands on 0, together with zero and negative values, before log2
        // can see them.
        if (!(v > lowest))
            return 0;
        return (int)std::lround(LOG_STEPS_PER_DOUBLING * std::log2(v / lowest));
    }
    return (int)std::lround(v * ChooserNumberScale(n ? n->decimals : 0));
}

// The inverse of SliderPosition: with a maximum of 256, position 300 gives 1 * 2^3 = 8. The
// logarithmic result is rounded to the number's decimals because a power of two rarely falls on
// them.
float ChooserNumberControl::SliderValue(int position) const
{
    const ChooserNumber *n = column->number;
    if (!n)
        return (float)position;
    if (n->logarithmic) {
        const float lowest = n->maximum / (1 << LOG_DOUBLINGS);
        return RoundChooserNumber(lowest * std::exp2((float)position / LOG_STEPS_PER_DOUBLING), n->decimals);
    }
    return position / ChooserNumberScale(n->decimals);
}

void ChooserNumberControl::ShowValue()
{
    char t[32];
    FormatChooserNumber(value, column->number ? column->number->decimals : 2, t, sizeof t);
    field->SetText(t);
    // The field now shows an accepted value, so a mark left by earlier bad typing must go, or
    // IsValid would still refuse OK.
    field->SetWrong(false);
}

void ChooserNumberControl::MatchList()
{
    const ChooserNumber *n = column->number;
    // Half a unit of the last decimal: an entry within that distance counts as equal, which
    // absorbs float error from parsing and scaling.
    const float half = 0.5f / ChooserNumberScale(n ? n->decimals : 0);
    for (int i = 0; i < column->count; i++) {
        if (std::fabs((float)atof(column->keys[i]) - value) < half) {
            if (list->GetSelected() != i)
                list->SelectVisible(i);
            return;
        }
    }
    // No entry may stay selected here, or the list would show a number other than the value in
    // use.
    list->ClearSelection();
}

bool ChooserNumberControl::HandleEvent(QEvent *event)
{
    const ChooserNumber *n = column->number;
    if (event->target == list && event->type == EV_NOTIFY) {
        int i = list->GetSelected();
        // Picking the entry the value already equals is no change, so Commit would leave the
        // column's number alone.
        if (i >= 0 && i < column->count && std::fabs((float)atof(column->keys[i]) - value) > 0) {
            value = (float)atof(column->keys[i]);
            changed = true;
            slider->SetValue(SliderPosition(value));
            ShowValue();
        }
        return true;
    }
    if (event->target == slider && (event->type == EV_VALUE || event->type == EV_NOTIFY)) {
        int pos = slider->GetValue();
        // A click that leaves the knob where the kept value sits does not change the value.
        if (pos != SliderPosition(value)) {
            value = SliderValue(pos);
            changed = true;
            MatchList();
            ShowValue();
        }
        return true;
    }
    if (event->target == field && event->type == EV_VALUE) {
        float typed = 0;
        const bool ok = n && ParseTypedNumber(field->GetText(), typed) && typed >= n->minimum && typed <= n->maximum;
        // Rejected text leaves value, slider and list as they were; the mark on the field is the
        // only trace of it, and IsValid reads it when OK is pressed.
        field->SetWrong(!ok);
        if (ok) {
            value = RoundChooserNumber(typed, n->decimals);
            changed = true;
            slider->SetValue(SliderPosition(value));
            // ShowValue isn't called here, unlike in the other two branches, because it would
            // rewrite the text under the user's typing.
            MatchList();
        }
        return true;
    }
    return false;
}

// Relies on the mark set while typing instead of parsing again; reason is written only when the
// answer is false.
bool ChooserNumberControl::IsValid(char *reason, int size) const
{
    if (!field->IsWrong())
        return true;
    const ChooserNumber *n = column->number;
    char lo[32], hi[32];
    FormatChooserNumber(n ? n->minimum : 0, n ? n->decimals : 0, lo, sizeof lo);
    FormatChooserNumber(n ? n->maximum : 0, n ? n->decimals : 0, hi, sizeof hi);
    snprintf(reason, (size_t)size, "%s: \"%s\" is not a number from %s to %s.", column->title.GetText(),
             field->GetText(), lo, hi);
    return false;
}

// Without a change the number keeps its exact old value, even one finer than the decimals shown.
// QChooserDialog calls this after each number column has passed IsValid.
void ChooserNumberControl::Commit()
{
    if (column->number) {
        column->number->changed = changed;
        if (changed)
            column->number->value = value;
    }
}
