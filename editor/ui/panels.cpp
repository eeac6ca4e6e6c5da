/*
 * Builds the editor's buttons and turns clicks on them into actions. Notify compares the source
 * window with the widgets it holds: a document button runs its stored function, a radio button
 * switches the mode, and an operation button goes to Run. The mode selects the operation table,
 * which SetMode uses for the labels and Run for the calls, so label and action agree. Without a
 * root window no widgets are made and their pointers stay null.
 */
#include "panels.h"

#include "app/editor.h"
#include "core/operations.h"
#include "core/session.h"
#include "core/settings.h"

#include "vireo/log.h"
#include "vireo/widgets.h"
#include "vireo/xwindow.h"

#include <cstdint>

// Radio buttons of one group share this value.
static const int RADIO_GROUP = 1000;

EditorPanels::EditorPanels(QShell *root, EditSession &s, Chooser &c,
                           const DocumentButton (&documentButtons)[PANEL_DOCUMENT_BUTTONS])
    : session(s), chooser(&c), mode(0), shaderButtons(), radios(), caption(nullptr), opButtons()
{
    for (int i = 0; i < PANEL_DOCUMENT_BUTTONS; i++)
        documentRuns[i] = documentButtons[i].run;
    if (!root)
        return;
    const EditorLayout l = EditorLayoutForRootSize(editor.settings.RootRect(), editor.settings.ViewRect(),
                                                   root->GetWidth(), root->GetHeight());
    for (int i = 0; i < PANEL_DOCUMENT_BUTTONS; i++)
        shaderButtons[i] = new QButton(root, l.shaderButtons[i], documentButtons[i].label);
    static const char *const radioLabels[2] = {"Global", "Layer"};
    // Both radio buttons get the same group value, passed as a pointer-sized integer and not as an
    // address.
    for (int i = 0; i < 2; i++)
        radios[i] = new QRadio(root, l.radios[i], radioLabels[i], (void *)(intptr_t)RADIO_GROUP);
    // This matches the initial mode 0, but the operation labels wait for the first SetMode.
    radios[0]->SetSelected(true);
    caption = new QLabel(root, l.caption, "Operations");
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        opButtons[j] = new QButton(root, l.operations[j], "--op--");
    // The panel buttons are for the mouse: a click leaves the keyboard with the view, so that
    // Enter never repeats the last operation.
    for (QButton *b : shaderButtons)
        b->ClearTabIndex();
    for (QButton *b : opButtons)
        b->ClearTabIndex();
}

EditorPanels::~EditorPanels()
{
    for (QButton *b : shaderButtons)
        delete b;
    for (QButton *b : opButtons)
        delete b;
}

void EditorPanels::Place(const EditorLayout &l)
{
    for (int i = 0; i < PANEL_DOCUMENT_BUTTONS; i++)
        PlaceWindow(shaderButtons[i], l.shaderButtons[i]);
    for (int i = 0; i < 2; i++)
        PlaceWindow(radios[i], QRect(l.radios[i].x, l.radios[i].y, 0, 0));
    PlaceWindow(caption, l.caption);
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        PlaceWindow(opButtons[j], l.operations[j]);
}

// An index out of range gives null, and so does any index when the panels were built without a
// root window.
QButton *EditorPanels::GetOperationButton(int j) const
{
    return (j >= 0 && j < PANEL_OPERATIONS) ? opButtons[j] : nullptr;
}

void EditorPanels::SetMode(int n)
{
    mode = n;
    int count = 0;
    const Operation *ops = OperationsOf(n, count);
    if (!ops) {
        QError("SetMode(%d) out of range", n);
    } else {
        for (int j = 0; j < PANEL_OPERATIONS; j++) {
            if (!opButtons[j])
                continue;
            // Buttons beyond the mode's operations read "---"; Run answers a click on one of them
            // with a warning.
            opButtons[j]->SetText(j < count ? ops[j].label : "---");
            opButtons[j]->Invalidate(nullptr);
        }
    }
    for (int i = 0; i < 2; i++) {
        if (!radios[i])
            continue;
        radios[i]->SetSelected(i == mode);
        radios[i]->Invalidate(nullptr);
    }
}

void EditorPanels::Run(int j)
{
    int count = 0;
    const Operation *ops = OperationsOf(mode, count);
    // The check is against the mode's own count and not the number of buttons: in a mode with 7
    // operations, j = 7 only logs a warning.
    if (j >= 0 && j < count)
        ops[j].run(session, *chooser);
    else
        QWarn("Operation %d of mode %d out of range", j, mode);
}

bool EditorPanels::Notify(QWindow *source)
{
    // Without this test a null source would match the null pointers of panels that have no
    // widgets.
    if (!source)
        return false;
    for (int i = 0; i < PANEL_DOCUMENT_BUTTONS; i++) {
        if (source == shaderButtons[i]) {
            // Calling an empty std::function throws, so a button without an action does nothing,
            // yet its click still counts as handled.
            if (documentRuns[i])
                documentRuns[i]();
            return true;
        }
    }
    for (int i = 0; i < 2; i++) {
        if (source == radios[i]) {
            SetMode(i);
            return true;
        }
    }
    for (int j = 0; j < PANEL_OPERATIONS; j++) {
        if (source == opButtons[j]) {
            Run(j);
            return true;
        }
    }
    return false;
}
