// The chooser as the user sees it: a modal dialog on the root window with a list for each
// column (and a slider and a field for a number column), OK and Cancel; and the file dialog for
// choosing a file.
#ifndef LACQUER_CHOOSER_DIALOG_H
#define LACQUER_CHOOSER_DIALOG_H

#include "core/chooser.h"

#include "vireo/dialog.h"

#include <functional>
#include <utility>

class ChooserNumberControl;
class QButton;
class QLabel;
class QListBox;
class QWindow;

// A chooser's place on a root window of the given size: its usual place, wider when its columns'
// entries need it (as wide as the root window at most).
QRect ChooserRect(int count, ChooserColumn *const *columns, int rootWidth, int rootHeight);

class QChooserDialog : public QDialog
{
public:
    QChooserDialog(QWindow *parent, const QRect &r, const char *title, const char *prompt, int columnCount,
                   ChooserColumn **columns);
    ~QChooserDialog() override;
    bool ProcessEvent(QEvent *event) override;
    // Runs the dialog modally: 1 for OK, 2 for Cancel.
    int Run() override;
    // Ends the dialog as if `answer` (1 OK, 2 Cancel) were clicked: OK takes the lists'
    // selections, or, with a typed number out of its range, counts as Cancel.
    int Answer(int answer);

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

// The program's chooser: each question a QChooserDialog on the root window, each file the
// system's file dialog. With an answer function (for tests) the dialog is built and shown as
// usual, and the function answers it (1 OK, 2 Cancel; see QChooserDialog::Answer) instead of the
// user.
class DialogChooser : public Chooser
{
public:
    typedef std::function<int(QChooserDialog *dialog)> Answerer;
    explicit DialogChooser(Answerer answerer = nullptr) : answerer(std::move(answerer)) {}

    bool Choose(const char *title, const char *prompt, int count, ChooserColumn **columns) override;
    bool ChooseFile(const char *title, const char *key, const char *startDir, std::string &path) override;

private:
    Answerer answerer;
};

#endif
