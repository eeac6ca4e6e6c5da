// The operations' side of the shader document: the state of any shader of the model (a shader
// made from a material joins the document when first asked for), one edit of it, and the
// shader's folder and material, which map choices need.
#ifndef LACQUER_SHADEREDIT_H
#define LACQUER_SHADEREDIT_H

#include "render/shaderwriter.h"

#include <string>

// The shader's state now; false when it belongs to no document and no material.
bool ShaderStateOf(DShader *shader, DShaderState &state);
// Changes the shader from its state now to `after` as one undoable edit named `what`.
bool CommitEdit(DShader *shader, const DShaderState &after, const char *what);

// Layer structure on a state: maps and layer identities move with their layers; a copy is a new
// layer (identity -1).
void MoveLayer(DShaderState &s, int from, int to);
void CopyLayer(DShaderState &s, int from, int to);
void SwapLayers(DShaderState &s, int a, int b);
std::string MapOf(const DShaderState &s, int i);

// The folder the shader's map words are relative to (the document's folder), with its trailing
// separator, or "".
std::string ShaderFolder(DShader *shader);
// The name of the material a shader was made from, or "" for a shader of the file.
std::string MaterialName(DShader *shader);
// The map word for a picture file chosen anywhere: the path from the shader's folder ("" for
// the current directory) to the file, "../" where needed, which the loader joins to that folder
// and so opens exactly that file; its absolute path, with a warning that the mod is no longer
// portable, when no relative path exists (another drive).
std::string MapWordFor(const char *file, const std::string &folder);

#endif
