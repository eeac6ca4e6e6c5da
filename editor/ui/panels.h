// The editor's panels: shader buttons, the Global/Layer radio buttons, the "Operations" caption
// and the operation buttons, which run the operations of the selected mode on the session.
#ifndef LACQUER_PANELS_H
#define LACQUER_PANELS_H

#include "view/layout.h"

#include <functional>

class Chooser;
class EditSession;
class QButton;
class QLabel;
class QRadio;
class QShell;
class QWindow;

// A button about the document under the view: its label and what it does.
struct DocumentButton
{
    const char *label;
    std::function<void()> run;
};

class EditorPanels
{
public:
    // Builds the panels on the root window as the layout for its size places them; "Global" is
    // selected, the operation buttons read "--op--" until the first SetMode. The operations ask
    // through the chooser; the document's buttons run what the program gives them (in the
    // layout's order: *Load shader, Save shader, Open..., Recent..., Save as...).
    EditorPanels(QShell *root, EditSession &session, Chooser &chooser,
                 const DocumentButton (&documentButtons)[PANEL_DOCUMENT_BUTTONS]);
    ~EditorPanels();

    // Moves the panels' windows to their places in a layout.
    void Place(const EditorLayout &layout);
    // 0: global operations, 1: layer operations (see OperationsOf).
    void SetMode(int n);
    int GetMode() const { return mode; }
    // Handles a notification from a panel widget; false when the window is none of them.
    bool Notify(QWindow *source);
    // The operation buttons, for tests and the event callback.
    QButton *GetOperationButton(int j) const;
    // The operations ask through this chooser from now on (tests answer with a script).
    void SetChooser(Chooser &c) { chooser = &c; }

private:
    EditorPanels(const EditorPanels &) = delete;
    EditorPanels &operator=(const EditorPanels &) = delete;
    // Runs the operation of the current mode under button j.
    void Run(int j);

    EditSession &session;
    Chooser *chooser;
    int mode;
    QButton *shaderButtons[PANEL_DOCUMENT_BUTTONS];
    std::function<void()> documentRuns[PANEL_DOCUMENT_BUTTONS];
    QRadio *radios[2];
    QLabel *caption;
    QButton *opButtons[PANEL_OPERATIONS];
};

#endif
