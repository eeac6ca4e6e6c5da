// Crash safety in the editor: the session's journal beside the user's settings and the question
// after a crash. (A normal exit closes the car, and with it the journal: see EditSession::Close.)
#ifndef LACQUER_APP_RECOVERY_H
#define LACQUER_APP_RECOVERY_H

class EditSession;

// Journals the session's steps in the user's settings folder from now on; without one (a
// picture's start, no folder named by the environment) nothing is journaled.
void EditorStartJournal(EditSession &session);
// After the document opened at start: when a crash left a journal of its file, asks whether to
// recover its changes (applied as undoable steps) or discard them. A damaged journal recovers
// what it can and says so; one that cannot be used is said and set aside.
void EditorOfferRecovery(EditSession &session);

#endif
