// The editor's document and the commands on it: open, save, undo and redo, the edits of the
// edited shader, the title bar's changed mark and the question on exit.
#ifndef LACQUER_SESSION_H
#define LACQUER_SESSION_H

#include "core/document.h"

// The document; it exists from start-up on (empty until a file is opened).
ShaderDocument *EditorDocument();
// Makes the file the document (see ShaderDocument::Load); the edited shader becomes its first
// shader, at layer 0. On failure nothing changes and the reason is shown on screen; when no
// document is open yet the file is kept as the one to open once it reads (EditorDocumentFile).
bool OpenDocument(const char *path);
// The document's file; before one is open, the file the loader refused at start-up; else "".
const char *EditorDocumentFile();
// Saves the document; a failure is shown on screen and keeps the edits.
bool SaveDocument();
void UndoEdit();
void RedoEdit();

// Sets the title bar: the program's name, the document's path and " *" while it is changed.
void UpdateTitle();
// Asks "Save changes to <file>?" when the document is changed, before the program ends or
// another file is opened. True when the document may go:
// nothing to save, saved, or discarded.
bool ConfirmCloseDocument();

#endif
