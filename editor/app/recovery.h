// Recovering the unsaved edits of a shader file after a crash.
#ifndef LACQUER_RECOVERY_H
#define LACQUER_RECOVERY_H

class EditSession;

// After the session opened its document: offers the edits a journal of the file kept.
void EditorOfferRecovery(EditSession &session);

#endif
