// Opening a model of an interchange format (OBJ, glTF, FBX, ...): it is converted by
// lacquer-import, in a child process so that a reader that crashes or loops on a damaged file
// cannot take the editor with it, into a folder of its own, and the editor opens the result as
// an unsaved document.
#ifndef LACQUER_IMPORT_OPEN_H
#define LACQUER_IMPORT_OPEN_H

#include <string>

// Whether the file is a model only the importer reads (by its extension, any case): true for
// ".obj", ".gltf", ".fbx", ...; false for ".kmf", ".shd" and anything else.
bool IsInterchangeModel(const std::string &path);

// The importer program that belongs to the editor at exePath: "lacquer-import" beside it (an
// installed or unpacked tree) or in the build tree's tools/import; empty when neither exists.
std::string FindImporter(const std::string &exePath);

// What a conversion made: the KMF model and its shader file in `folder`, and the importer's report.
struct ImportedForEditing
{
    std::string folder, model, shader, report;
};

// Converts `source` with `importer` into a new folder under `workRoot` (made when missing),
// named after the source. False with the reason (the importer's own message where it gave one)
// in `error`; no folder is left behind then.
bool ImportForEditing(const std::string &importer, const std::string &source, const std::string &workRoot,
                      ImportedForEditing &out, std::string &error);

// Writes a converted model where the user saves it: every file of the conversion's folder goes
// into the folder of `modelPath`, under the same relative name, but the model itself, which
// becomes `modelPath`, and its shader file, which becomes the .shd of the same base name beside
// it (answered in `shaderPath`); the editor's log and the backups it made there stay behind.
// The conversion's folder itself is refused. Files already there with other contents than the
// ones to write (other than the model, whose replacing the save dialog confirmed) are not
// overwritten: nothing is written then and error names them. False with the reason otherwise
// too; what was written before a failure is removed again.
bool PlaceImported(const std::string &folder, const std::string &model, const std::string &modelPath,
                   std::string &shaderPath, std::string &error);

// The title of a document converted from `source`: "<name>.obj (imported, not saved)".
std::string ImportedTitle(const std::string &source);

#endif
