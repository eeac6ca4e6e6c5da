// The editor's panels: shader buttons, the Global/Layer radio buttons, the "Operations" caption
// and twelve operation buttons, with the modal chooser dialogs the operations open.
#ifndef LACQUER_PANELS_H
#define LACQUER_PANELS_H

#include "view/layout.h"

#include "vireo/dialog.h"
#include "vireo/qstring.h"

class DKeywordTable;
class QButton;
class ChooserNumberControl;
class QLabel;
class QListBox;
class QWindow;

const int CHOOSER_MAX_ENTRIES = 50;
const int CHOOSER_MAX_COLUMNS = 8;

// Builds the panels around the 3D view as the layout for the root window's size places them;
// "Global" is selected, the operation buttons read "--op--" until the first SetMode.
void CreatePanels();
// Moves the panels' windows to their places in a layout.
void PlacePanels(const EditorLayout &layout);
// Deletes the two shader buttons and the operation buttons (the exit callback's first step).
void DeletePanelButtons();
// 0: global operations, 1: layer operations.
void SetMode(int n);
int GetMode();
void GlobalOp(int n);
void LayerOp(int n);
// Handles a notification from a panel widget; false when the window is none of them.
bool PanelNotify(QWindow *source);

void ChooseCulling();
void ChooseBlendFunction();
void SetNoBlendFunction();
void ChooseTextureEnvironment();
void ShowLoadShaderDialog();

// The operation buttons, for tests and the event callback.
QButton *GetOperationButton(int j);

struct ChooserNumber;

// One list of a chooser dialog.
struct ChooserColumn
{
    ChooserColumn();
    // Appends an entry; false when the column is full.
    bool Add(const char *label, const char *key);

    QString title;
    int count;
    const char *labels[CHOOSER_MAX_ENTRIES];
    const char *keys[CHOOSER_MAX_ENTRIES];
    int preselected;
    int chosen; // written on OK; -1 when nothing was selected
    // A number column (FillNumberColumn): the list holds common values, a slider and the value
    // as text follow it. None for a column of words.
    ChooserNumber *number;
    char numberTexts[CHOOSER_MAX_ENTRIES][16];
};

// Builds, runs and destroys one chooser on the root window; true on OK.
bool RunChooser(const char *title, const char *prompt, int count, ChooserColumn **columns);
// A chooser's place on a root window of the given size: its usual place, wider when its columns'
// entries need it (as wide as the root window at most).
QRect ChooserRect(int count, ChooserColumn *const *columns, int rootWidth, int rootHeight);
// Fills a column with a keyword table's offered entries (only the first `limit` of them when
// limit >= 0), the current value preselected (the first entry when none has it).
void AddWords(ChooserColumn &c, const DKeywordTable &table, unsigned int current, int limit = -1);
// Sets a field from the entry chosen in a column filled by AddWords; no choice leaves it.
void TakeChoice(const ChooserColumn &c, const DKeywordTable &table, unsigned int &field);
// For tests: when set, a chooser calls this instead of running its modal loop; the answer is
// the dialog's result (1 OK, 2 Cancel), and OK takes the lists' selections as usual (or, with a
// typed number out of its range, counts as Cancel).
typedef int (*ChooserAutomation)(class QChooserDialog *dialog);
void SetChooserAutomation(ChooserAutomation automation);

class QChooserDialog : public QDialog
{
public:
    QChooserDialog(QWindow *parent, const QRect &r, const char *title, const char *prompt,
                   int columnCount, ChooserColumn **columns);
    ~QChooserDialog() override;
    bool ProcessEvent(QEvent *event) override;
    // Runs the dialog modally: 1 for OK, 2 for Cancel.
    int Run() override;

    QButton *GetOKButton() const { return okButton; }
    QButton *GetCancelButton() const { return cancelButton; }
    QListBox *GetList(int i) const { return (i >= 0 && i < columnCount) ? lists[i] : nullptr; }
    // The number control of a number column, or none.
    ChooserNumberControl *GetNumber(int i) const { return (i >= 0 && i < columnCount) ? numbers[i] : nullptr; }
    int GetColumnCount() const { return columnCount; }

private:
    QButton *okButton;
    QButton *cancelButton;
    QLabel *promptLabel;
    int columnCount;
    ChooserColumn **columns;
    QLabel *titles[CHOOSER_MAX_COLUMNS];
    QListBox *lists[CHOOSER_MAX_COLUMNS];
    ChooserNumberControl *numbers[CHOOSER_MAX_COLUMNS];
    // Whether every typed number is one of its range; when not, says why on the dialog and puts
    // the keyboard focus into the field.
    bool CanTakeChoices();
    // Reads the lists and number columns into the columns (OK).
    void TakeChoices();
};

#endif
