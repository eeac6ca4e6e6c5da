// Writing shaders back into the text of their file: the state of one shader that the file can
// say, read from a text, and a text patched so that it reads back as a given state while every
// byte that does not have to change stays as it was.
#ifndef RENDER_SHADERWRITER_H
#define RENDER_SHADERWRITER_H

#include "render/shader.h"

#include <string>

// What the file says about one shader: its flags and layers (the fields the loader reads; the
// textures are not part of it), each layer's "map" word, and for each layer the layer group of
// the file it came from (origin: i for the file's "layer<i>", -1 for a layer not in the file).
struct DShaderState
{
    DShaderState();

    uint32_t flags;
    int layerCount;
    DShaderLayer layer[DSHADER_MAX_LAYERS];
    QString map[DSHADER_MAX_LAYERS];
    int origin[DSHADER_MAX_LAYERS];

    // Takes the shader's flags, layer count and layers (textures included, maps and origins
    // left as they are).
    void TakeFields(const DShader &shader);
    // Gives the shader these flags, this layer count and these layers, keeping its textures
    // where the layer's texture is none.
    void GiveFields(DShader &shader) const;
    // True when every field the file can say is equal (the origins and textures not compared).
    bool SameAs(const DShaderState &other) const;
};

// Reads the "shader_" group of a text as the loader would, quietly and without textures; the
// origins are 0..layerCount-1. False when the group is missing or is not a "shader_" group.
bool DReadShaderState(const std::string &text, const char *group, DShaderState &out);

// Patches text so that its group reads back as target: values that differ are rewritten where
// they stand, missing keys are added at the end of their layer group, missing layer groups at
// the end of the shader group; layers that moved are renamed to their new "layer<i>", removed
// layers' groups are taken out. On failure the text is unchanged and error says why.
bool DWriteShader(std::string &text, const char *group, const DShaderState &target, std::string &error);

// The keys of the format the writer handles, for tests and the reference: the shader's keys
// and each layer's keys.
extern const char *const dShaderKeys[];
extern const char *const dLayerKeys[];

#endif
