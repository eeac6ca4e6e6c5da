// The question after a crash: recover the unsaved changes a journal kept, or discard them.
#ifndef LACQUER_RECOVER_DIALOG_H
#define LACQUER_RECOVER_DIALOG_H

#include <string>
#include <vector>

enum RecoverAnswer
{
    RECOVER_CHANGES = 1, // Recover (Enter)
    DISCARD_CHANGES = 2, // Discard (D)
    // Escape or the dialog closed, or no window to ask in: no answer, the journal is kept.
    RECOVER_LATER = 3,
};

// Asks the question, with the notes as lines below it, in a modal dialog centred on the root
// window, as wide as its text needs (up to the window's width).
RecoverAnswer AskRecoverChanges(const std::string &question, const std::vector<std::string> &notes);

#endif
