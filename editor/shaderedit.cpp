// Shader edits for the operations.
#include "shaderedit.h"

#include "editor.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shaderrender.h"
#include "render/texture.h"

#include <cstring>

// An index outside the layer array is ignored, and a null word is stored as empty.
void ShaderFields::SetMap(int i, const char *word)
{
    if (i >= 0 && i < DSHADER_MAX_LAYERS)
        map[i] = word ? word : "";
}

void ShaderFields::MoveLayer(int from, int to)
{
    if (from < 0 || to < 0 || from >= DSHADER_MAX_LAYERS || to >= DSHADER_MAX_LAYERS)
        return;
    // The source slot keeps its contents, so the order of several moves matters: to open a gap at
    // 1, move 2 to 3 before 1 to 2.
    layer[to] = layer[from];
    map[to] = map[from];
    origin[to] = origin[from];
}

void ShaderFields::CopyLayer(int from, int to)
{
    MoveLayer(from, to);
    // MoveLayer brought the source's origin along; -1 keeps two layers from claiming the same
    // group of the file.
    if (to >= 0 && to < DSHADER_MAX_LAYERS)
        origin[to] = -1;
}

void ShaderFields::SwapLayers(int a, int b)
{
    if (a < 0 || b < 0 || a >= DSHADER_MAX_LAYERS || b >= DSHADER_MAX_LAYERS)
        return;
    std::swap(layer[a], layer[b]);
    std::swap(map[a], map[b]);
    std::swap(origin[a], origin[b]);
}

// The map word a layer's texture stands for.
static std::string MapWord(const DTexture *tex)
{
    if (!tex)
        return "";
    // The cube maps are recognised by pointer, before the texture's name is looked at.
    if (editor.renderer && tex == editor.renderer->GetCubeMap(0))
        return "$cubemap0";
    if (editor.renderer && tex == editor.renderer->GetCubeMap(1))
        return "$cubemap1";
    const char *name = tex->GetName();
    const char *slash = name ? strrchr(name, '/') : nullptr;
    return slash ? slash + 1 : (name ? name : "");
}

ShaderFields CurrentFields(DShader *shader)
{
    ShaderFields f;
    if (!shader)
        return f;
    f.flags = shader->flags;
    f.layerCount = shader->layerCount;
    // Slots past layerCount are read too, so origin starts out as each slot's own index.
    for (int i = 0; i < DSHADER_MAX_LAYERS; i++)
    {
        f.layer[i] = shader->layer[i];
        f.map[i] = MapWord(shader->layer[i].texture);
        f.origin[i] = i;
    }
    return f;
}

// Only flags, count and layers reach the shader; map words and origins stay behind in the
// ShaderFields.
bool CommitEdit(DShader *shader, const ShaderFields &after)
{
    if (!shader)
        return false;
    shader->flags = after.flags;
    shader->layerCount = after.layerCount;
    for (int i = 0; i < DSHADER_MAX_LAYERS; i++)
        shader->layer[i] = after.layer[i];
    return true;
}

std::string ShaderFolder(DShader *shader)
{
    // A shader of the file is named after its folder and material ("models/body").
    const char *name = shader ? shader->GetName() : nullptr;
    const char *slash = name ? strrchr(name, '/') : nullptr;
    // The + 1 keeps the slash, so "models/body" gives "models/", the form RelativeToFolder cuts
    // off.
    return slash ? std::string(name, (size_t)(slash - name + 1)) : std::string();
}

std::string MaterialName(DShader *shader)
{
    if (!shader || !editor.queue)
        return "";
    for (int i = 0; i < editor.queue->GetItemCount(); i++)
    {
        DRenderItem *item = editor.queue->GetItem(i);
        // Only a queue item that owns this shader leads to a material; a shader without such an
        // item ends up with "".
        if (!item || item->shader != shader || !(item->flags & DRI_OWNS_SHADER) || !item->geob)
            continue;
        DMaterial *m = item->geob->GetMaterial(0);
        if (m && m->name.GetText())
            return m->name.GetText();
    }
    return "";
}

std::string RelativeToFolder(const char *path, const std::string &folder)
{
    std::string p = path ? path : "";
    if (!folder.empty())
    {
        // The folder may be given relative to the current directory; so may the path.
        size_t at = p.find("/" + folder);
        // With folder "cars/", "cars/a.tga" is cut here. "/home/cars/a.tga" is cut below, where
        // the slash put before the folder keeps "/oldcars/" from matching.
        if (p.compare(0, folder.size(), folder) == 0)
            return p.substr(folder.size());
        if (at != std::string::npos)
            return p.substr(at + 1 + folder.size());
    }
    return p;
}
