// Opening a car while the editor runs (Open..., a file dropped on the window, a recent file) and
// at start: the shader file becomes the session's document, the model is drawn with it, and their
// files are watched. A model of an interchange format (OBJ, glTF, ...) is converted first and
// opens as an unsaved document, which its first save writes where the user says.
#ifndef LACQUER_OPEN_CAR_H
#define LACQUER_OPEN_CAR_H

#include "core/import_open.h"

#include <string>
#include <vector>

struct OpenPaths;

// The conversion the open document came from, kept until the document is first saved.
struct EditorImported
{
    std::string source;      // the interchange model the user opened; empty: the document is no conversion
    ImportedForEditing made; // what it was converted to, in the user's data folder
};

// Opens what the paths name, absolute or relative to the current folder (see ResolveOpenPaths);
// a single interchange model is converted first. Asks about unsaved changes of the document open
// now before anything changes. False, with the car open now kept and the reason on the status
// line, when the paths name nothing that opens, the user cancelled, or the conversion failed.
bool EditorOpenPaths(const std::vector<std::string> &paths);
// Opens a start's files into the editor that has nothing open: the shader file as the session's
// document (a journal of unsaved edits offered for recovery), the model, the live reload of both,
// the recent files.
void EditorOpenFiles(const OpenPaths &files);
// Takes the open car out of the editor: the document, the model, the render queue's items and
// shaders, the watched files and their textures. The view then welcomes the user.
void EditorCloseCar();

// The title bar's name for the document: its path, or "<name>.obj (imported, not saved)".
std::string EditorDocumentName();
// Whether the document has something to save: edits, or a conversion never saved.
bool EditorDocumentNeedsSaving();
// Writes the open conversion where the user chose to save its model (see PlaceImported), with
// the document's edits, and opens it from there. False (the conversion stays open) with the
// reason said.
bool EditorPlaceImported(const std::string &modelPath);

#endif
