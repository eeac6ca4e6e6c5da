// QDialog: the base of modal dialog windows. While one exists every other window is disabled
// and the dialog has the keyboard focus; when it goes the windows are enabled again and the
// keyboard focus returns where it was.
#ifndef VIREO_DIALOG_H
#define VIREO_DIALOG_H

#include "vireo/xwindow.h"

class QTitleBar;

class QDialog : public QShell
{
public:
    // Builds and creates the window with a title bar; disables every registered window.
    QDialog(QWindow *parent, const QRect &r, const char *title);
    ~QDialog() override;
    // The shell's expose, then a full repaint.
    bool Expose(int x, int y, int width, int height) override;
    // Runs the dialog modally; subclasses define it, usually as RunModal. The base answers 0.
    virtual int Run();
    // A dialog shows no focus marker: taking or losing the focus repaints nothing (a full
    // repaint of a dialog with many widgets takes a while on a software rasteriser).
    bool FocusIn() override { return true; }
    bool FocusOut() override { return true; }

    QTitleBar *GetTitleBar() const { return titleBar; }
    QWindow *GetPreviousFocus() const { return prevFocus; }

    // Where a dialog of the wanted rectangle goes inside its parent (a size of pw x ph): the
    // wanted place when the dialog fits there, else moved up and left as far as needed; a
    // dialog larger than the parent is cut to the parent's size at its top left corner, so that
    // its title bar and its buttons stay on screen.
    static QRect FitInside(const QRect &wanted, int pw, int ph);

protected:
    // The modal loop: runs the application until EndModal gives a result, and answers it
    // (withoutApp when there is no application to run). Events no window took go to the
    // innermost running dialog's ProcessEvent and then nowhere, so the windows under it get
    // nothing, and closing them does not end the program meanwhile. Loops may nest.
    int RunModal(int withoutApp);
    // Ends the running modal loop of this dialog with result (not MODAL_RUNNING).
    void EndModal(int result) { modalResult = result; }

    QWindow *prevFocus;
    QTitleBar *titleBar;

private:
    static const int MODAL_RUNNING = -1000;
    int modalResult;
};

class QButton;
class QLabel;

// A message box: a title, one or more lines of text and an "OK" button, centred on its parent.
// Enter, Esc, OK and the close box end it.
class QMessageDialog : public QDialog
{
public:
    QMessageDialog(QWindow *parent, const char *title, const char *text);
    ~QMessageDialog() override;
    bool ProcessEvent(QEvent *event) override;
    // Runs modally until the dialog is answered; every other event is swallowed meanwhile.
    int Run() override;

    QButton *GetOKButton() const { return okButton; }

private:
    QLabel *textLabel;
    QButton *okButton;
};

// Builds, runs and destroys a message box on the parent (the application's root window when
// null). Nothing happens without a root window.
void QShowMessage(QWindow *parent, const char *title, const char *text);

#endif
