// Layer structure on a shader's state, and map words: what the layer operations do to the arrays
// of a state before it is committed.
#ifndef LACQUER_LAYER_OPS_H
#define LACQUER_LAYER_OPS_H

#include "render/shaderwriter.h"

#include <string>

// Maps and layer identities move with their layers; a copy is a new layer (identity -1).
// Places outside the state's arrays change nothing.
void MoveLayer(DShaderState &s, int from, int to);
void CopyLayer(DShaderState &s, int from, int to);
void SwapLayers(DShaderState &s, int a, int b);
// Layer i's map word, or "".
std::string MapOf(const DShaderState &s, int i);

// The map word for a picture file chosen anywhere: the path from the shader's folder ("" for
// the current directory) to the file, "../" where needed, which the loader joins to that folder
// and so opens exactly that file; its absolute path, with a warning that the mod is no longer
// portable, when no relative path exists (another drive).
std::string MapWordFor(const char *file, const std::string &folder);

#endif
