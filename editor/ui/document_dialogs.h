// The dialogs about the document as a whole: the questions about unsaved changes and about a
// failed save, and the file dialogs for opening a car, loading a shader file and saving under
// another name.
#ifndef LACQUER_DOCUMENT_DIALOGS_H
#define LACQUER_DOCUMENT_DIALOGS_H

#include <string>

enum class SaveChangesAnswer
{
    Save,
    Discard,
    Keep, // cancelled: the document stays
};

// "Save changes to <name>?": Save (Enter), Discard (D) or Cancel (Esc), centred on the root
// window. Without a root window: Discard.
SaveChangesAnswer AskSaveChanges(const std::string &name);
// After a save failed: "<reason>. Save it under another name?", Save as... (Enter) or Cancel
// (Esc). True for Save as....
bool AskSaveElsewhere(const std::string &reason);

// Open...: a model or a shader file ("Models (*.kmf, *.obj, *.gltf, ...)", "Shader files
// (*.shd)", "All files"), the dialog in `folder` (the document's) until one is remembered.
bool ChooseFileToOpen(const std::string &folder, std::string &path);
// "*Load shader": a shader file, in `folder` until one is remembered.
bool ChooseShaderFileToLoad(const std::string &folder, std::string &path);
// Save as...: a new name for the shader file, or for the model of a conversion (`model`),
// offering `suggested` in `folder`; replacing a file is confirmed by the dialog.
bool ChooseFileToSave(bool model, const std::string &folder, const std::string &suggested, std::string &path);

#endif
