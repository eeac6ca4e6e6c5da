#include "chooser_dialog.h"

#include "app/editor.h"
#include "chooser_number.h"
#include "core/settings.h"

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/filedlg.h"
#include "vireo/font.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <algorithm>

// The chooser dialogs' place on the root window, wider when their columns need it.
static constexpr QRect CHOOSER_RECT(25, 280, 950, 340);
// A column's least width, the space between columns and the dialog's side margins.
static const int CHOOSER_LIST_W = 110, CHOOSER_COLUMN_GAP = 4, CHOOSER_MARGIN = 10;

// Where the columns of a chooser stand: CHOOSER_LIST_W pixels wide each, or as wide as the
// longest entry or title of the column needs. When they do not all fit into `room` pixels, the
// widest are narrowed first (their long entries cut), never below CHOOSER_LIST_W while that fits.
// Answers the width the columns take together.
static int ChooserColumnWidths(int count, ChooserColumn *const *columns, int room, int *widths)
{
    QFont *font = qapp ? qapp->GetFont() : nullptr;
    int widest = 0;
    for (int i = 0; i < count; i++) {
        const char *title = columns[i]->title.GetText();
        widths[i] = std::max({CHOOSER_LIST_W, QListBox::WidthForTexts(columns[i]->labels, columns[i]->count),
                              font ? font->GetWidth(title) + 4 : 0});
        widest = std::max(widest, widths[i]);
    }
    auto total = [&](int cap) {
        int sum = 0;
        for (int i = 0; i < count; i++)
            sum += std::min(widths[i], cap) + (i ? CHOOSER_COLUMN_GAP : 0);
        return sum;
    };
    int cap = widest;
    while (cap > CHOOSER_LIST_W && total(cap) > room)
        cap--;
    for (int i = 0; i < count; i++)
        widths[i] = std::min(widths[i], cap);
    return total(cap);
}

QRect ChooserRect(int count, ChooserColumn *const *columns, int rootWidth, int rootHeight)
{
    int widths[CHOOSER_MAX_COLUMNS];
    count = std::max(0, std::min(count, CHOOSER_MAX_COLUMNS));
    const int used = ChooserColumnWidths(count, columns, rootWidth - 2 * CHOOSER_MARGIN, widths);
    QRect r = CHOOSER_RECT;
    r.width = std::max(r.width, used + 2 * CHOOSER_MARGIN);
    return QDialog::FitInside(r, rootWidth, rootHeight);
}

QChooserDialog::QChooserDialog(QWindow *parent, const QRect &r, const char *title, const char *prompt, int count,
                               ChooserColumn **cols)
    : QDialog(parent, r, title), okButton(nullptr), cancelButton(nullptr), promptLabel(nullptr),
      columnCount(count < 0 ? 0 : (count > CHOOSER_MAX_COLUMNS ? CHOOSER_MAX_COLUMNS : count)), columns(cols)
{
    for (int i = 0; i < CHOOSER_MAX_COLUMNS; i++) {
        titles[i] = nullptr;
        lists[i] = nullptr;
        numbers[i] = nullptr;
    }
    promptLabel = new QLabel(this, QRect(CHOOSER_MARGIN, 38, 0, 0), prompt);
    int widths[CHOOSER_MAX_COLUMNS];
    ChooserColumnWidths(columnCount, columns, r.width - 2 * CHOOSER_MARGIN, widths);
    // The lists (and number fields) take the keyboard focus in the order of the columns, then
    // OK and Cancel.
    for (int i = 0, x = CHOOSER_MARGIN; i < columnCount; x += widths[i] + CHOOSER_COLUMN_GAP, i++) {
        ChooserColumn *c = columns[i];
        titles[i] = new QLabel(this, QRect(x, 60, 0, 0), c->title.GetText());
        if (c->number) {
            numbers[i] = new ChooserNumberControl(this, x, 80, widths[i], c);
            lists[i] = numbers[i]->GetList();
            continue;
        }
        lists[i] = new QListBox(this, QRect(x, 80, widths[i], 200));
        lists[i]->ClearSelection();
        for (int e = 0; e < c->count; e++)
            if (lists[i]->AddString(c->labels[e]) && c->dim[e])
                lists[i]->SetItemDimmed(lists[i]->GetCount() - 1, true);
        lists[i]->SelectVisible(c->preselected);
    }
    okButton = new QButton(this, QRect(10, r.height - 50, 100, 40), "OK");
    okButton->SetShortcut(QKEY_RETURN);
    okButton->SetPassKey(true);
    cancelButton = new QButton(this, QRect(r.width - 110, r.height - 50, 100, 40), "Cancel");
    cancelButton->SetShortcut(QKEY_ESCAPE);
    cancelButton->SetPassKey(true);
    if (WindowManager *wm = QGetWindowManager())
        if (lists[0])
            wm->SetFocus(lists[0]);
}

QChooserDialog::~QChooserDialog()
{
    for (int i = 0; i < CHOOSER_MAX_COLUMNS; i++) {
        if (numbers[i])
            delete numbers[i]; // owns its list
        else
            delete lists[i];
        delete titles[i];
    }
    delete promptLabel;
    delete cancelButton;
    delete okButton;
}

bool QChooserDialog::ProcessEvent(QEvent *event)
{
    if (event->type == EV_NOTIFY && event->target == cancelButton) {
        EndModal(2);
        return true;
    }
    // OK, Enter, or a double click on a list entry.
    bool activated = false;
    for (int i = 0; i < columnCount && event->type == EV_NOTIFY && event->code == LISTBOX_ACTIVATED; i++)
        activated = activated || event->target == lists[i];
    if ((event->type == EV_NOTIFY && event->target == okButton) ||
        (event->type == EV_KEYPRESS && event->code == QKEY_RETURN) || activated) {
        if (CanTakeChoices()) {
            TakeChoices();
            EndModal(1);
        }
        return true;
    }
    for (int i = 0; i < columnCount; i++)
        if (numbers[i] && numbers[i]->HandleEvent(event))
            return true;
    if (event->type == EV_KEYPRESS && event->code == QKEY_ESCAPE) {
        EndModal(2);
        return true;
    }
    return QDialog::ProcessEvent(event);
}

bool QChooserDialog::CanTakeChoices()
{
    char reason[160];
    for (int i = 0; i < columnCount; i++) {
        if (numbers[i] && !numbers[i]->IsValid(reason, sizeof reason)) {
            // The dialog stays open with the reason in place of the prompt. The label's new size
            // repaints the dialog under its old one, so everything in the dialog paints again.
            promptLabel->SetText(reason);
            Invalidate(nullptr);
            if (WindowManager *wm = QGetWindowManager())
                wm->SetFocus(numbers[i]->GetField());
            return false;
        }
    }
    return true;
}

void QChooserDialog::TakeChoices()
{
    for (int i = 0; i < columnCount; i++) {
        columns[i]->chosen = lists[i]->GetSelected();
        if (numbers[i])
            numbers[i]->Commit();
    }
}

int QChooserDialog::Answer(int answer)
{
    if (answer == 1 && !CanTakeChoices())
        return 2;
    if (answer == 1)
        TakeChoices();
    return answer;
}

int QChooserDialog::Run()
{
    if (!qapp)
        return 2;
    return RunModal(2);
}

bool DialogChooser::Choose(const char *title, const char *prompt, int count, ChooserColumn **columns)
{
    if (!qapp || !qapp->GetShell())
        return false;
    QShell *root = qapp->GetShell();
    QRect place = ChooserRect(count, columns, root->GetWidth(), root->GetHeight());
    QChooserDialog *dlg = new QChooserDialog(root, place, title, prompt, count, columns);
    int result = answerer ? dlg->Answer(answerer(dlg)) : dlg->Run();
    delete dlg;
    // The windows under the dialog repaint what it covered.
    root->Invalidate(nullptr);
    return result == 1;
}

bool DialogChooser::ChooseFile(const char *title, const char *key, const char *startDir, std::string &path)
{
    char chosen[1024] = "";
    QFileDlgPlace place;
    place.startDir = startDir;
    place.owner = qapp ? qapp->GetShell() : nullptr;
    if (!QFileDlg(title, editor.settings.User(), key, chosen, sizeof chosen, place))
        return false;
    path = chosen;
    return true;
}
