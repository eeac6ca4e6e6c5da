// One edit of a shader as the operations make it: the shader's fields before and after, applied
// as one step. Also the shader's file folder and material, which map choices and names need.
#ifndef LACQUER_SHADEREDIT_H
#define LACQUER_SHADEREDIT_H

#include "render/shader.h"

#include <string>

// The fields of one shader an edit may change, with each layer's map word and the file's layer
// group the layer came from (-1 for a new layer).
struct ShaderFields
{
    uint32_t flags = 0;
    int layerCount = 0;
    DShaderLayer layer[DSHADER_MAX_LAYERS];
    std::string map[DSHADER_MAX_LAYERS];
    int origin[DSHADER_MAX_LAYERS] = {};

    std::string MapOf(int i) const { return i >= 0 && i < DSHADER_MAX_LAYERS ? map[i] : std::string(); }
    void SetMap(int i, const char *word);
    // Layer structure: each keeps maps and origins with their layers; a copy is a new layer.
    void MoveLayer(int from, int to);
    void CopyLayer(int from, int to);
    void SwapLayers(int a, int b);
};

// The shader's fields as they stand.
ShaderFields CurrentFields(DShader *shader);
// Applies the fields to the shader as one edit; false (with a message) when it cannot be made.
bool CommitEdit(DShader *shader, const ShaderFields &after);

// The folder of the file the shader's maps are relative to, with its trailing separator, or "".
std::string ShaderFolder(DShader *shader);
// The name of the material a shader was made from, or "" for a shader of the file.
std::string MaterialName(DShader *shader);
// A path made relative to a folder when it lies inside it; otherwise the path as given.
std::string RelativeToFolder(const char *path, const std::string &folder);

#endif
