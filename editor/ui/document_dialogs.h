// The dialogs about the document as a whole: loading another shader file, and the question
// about unsaved changes before the document goes.
#ifndef LACQUER_DOCUMENT_DIALOGS_H
#define LACQUER_DOCUMENT_DIALOGS_H

class EditSession;

// "*Load shader": the file dialog (in the document's folder until one is remembered), the
// question about unsaved changes, then the chosen file opened as the document.
void ShowLoadShaderDialog(EditSession &session);
// Asks "Save changes to <file>?" when the document is changed, before the program ends or
// another file is opened. True when the document may go: nothing to save, saved, or discarded.
bool ConfirmCloseDocument(EditSession &session);

#endif
