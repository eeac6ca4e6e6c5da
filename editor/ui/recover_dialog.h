// The question after a crash: recover the unsaved changes a journal kept, or discard them.
#ifndef LACQUER_RECOVER_DIALOG_H
#define LACQUER_RECOVER_DIALOG_H

#include <string>
#include <vector>

enum RecoverAnswer
{
    RECOVER_CHANGES, // Recover (Enter)
    DISCARD_CHANGES, // Discard (D)
    RECOVER_LATER,   // the dialog closed without an answer, or no window to ask in: keep the journal
};

// Asks the question, with the notes as lines below it, in a modal dialog centred on the root
// window, as wide as its text needs (up to the window's width).
RecoverAnswer AskRecoverChanges(const std::string &question, const std::vector<std::string> &notes);

#endif
