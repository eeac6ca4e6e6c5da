// Shader edits for the operations, through the document.
#include "shaderedit.h"

#include "app/editor.h"
#include "session.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"

#include <cstring>
#include <utility>

// Copies a layer's three parallel entries together; the source slot keeps its values and
// layerCount is untouched, so closing or opening a gap and adjusting the count is left to the
// caller.
void MoveLayer(DShaderState &s, int from, int to)
{
    if (from < 0 || to < 0 || from >= DSHADER_MAX_LAYERS || to >= DSHADER_MAX_LAYERS)
        return;
    s.layer[to] = s.layer[from];
    s.map[to] = s.map[from];
    s.origin[to] = s.origin[from];
}

void CopyLayer(DShaderState &s, int from, int to)
{
    MoveLayer(s, from, to);
    // MoveLayer ignores a bad index silently, so the write to origin needs its own range check.
    if (to >= 0 && to < DSHADER_MAX_LAYERS)
        s.origin[to] = -1;
}

void SwapLayers(DShaderState &s, int a, int b)
{
    if (a < 0 || b < 0 || a >= DSHADER_MAX_LAYERS || b >= DSHADER_MAX_LAYERS)
        return;
    std::swap(s.layer[a], s.layer[b]);
    QString m = s.map[a];
    s.map[a] = s.map[b];
    s.map[b] = m;
    std::swap(s.origin[a], s.origin[b]);
}

std::string MapOf(const DShaderState &s, int i)
{
    // GetText may give null, from which a std::string must not be built.
    return i >= 0 && i < DSHADER_MAX_LAYERS && s.map[i].GetText() ? s.map[i].GetText() : "";
}

// The argument is ignored: with a single document every shader shares its folder, which is why
// MaterialMap can pass nullptr.
std::string ShaderFolder(DShader *)
{
    return EditorDocument() ? EditorDocument()->GetFolder() : "";
}

std::string MaterialName(DShader *shader)
{
    if (!shader || !editor.queue)
        return "";
    for (int i = 0; i < editor.queue->GetItemCount(); i++)
    {
        DRenderItem *item = editor.queue->GetItem(i);
        // Only an item that owns its shader names the material; one that merely uses the shader is
        // passed over.
        if (!item || item->shader != shader || !(item->flags & DRI_OWNS_SHADER) || !item->geob)
            continue;
        DMaterial *m = item->geob->GetShaderMaterial();
        if (m && m->name.GetText())
            return m->name.GetText();
    }
    return "";
}

// The map word for a material's texture file, as seen from the document's folder: the name
// when the file lies there, else the path from there to where the model found it.
static std::string MaterialMap(DTexture *tex)
{
    const char *name = tex ? tex->GetName() : nullptr;
    if (!name || !*name)
        return "";
    const std::string folder = ShaderFolder(nullptr);
    const char *base = QFileNamePart(name);
    // The first candidate that exists wins. With folder "models/" and texture "tex/wall.tga" these
    // are models/wall.tga, models/../images/wall.tga and models/tex/wall.tga; if none exists, the
    // bare file name is returned.
    for (const std::string &candidate : {std::string(base), "../images/" + std::string(base), std::string(name)})
        if (QFileExists((folder + candidate).c_str()))
            return candidate;
    return base;
}

// Can change the document: a shader it doesn't hold yet is adopted as "shader_" plus its
// material's name. `state` is written only on success.
bool ShaderStateOf(DShader *shader, DShaderState &state)
{
    ShaderDocument *doc = EditorDocument();
    if (!doc || !shader)
        return false;
    int i = doc->IndexOf(shader);
    if (i < 0)
    {
        std::string material = MaterialName(shader);
        if (material.empty())
            return false;
        QString maps[DSHADER_MAX_LAYERS];
        // Stops at the smaller of layerCount and the array's size; map words of the remaining
        // slots stay empty.
        for (int k = 0; k < shader->layerCount && k < DSHADER_MAX_LAYERS; k++)
            maps[k] = MaterialMap(shader->layer[k].texture).c_str();
        i = doc->Adopt(shader, ("shader_" + material).c_str(), maps);
    }
    if (i < 0)
        return false;
    state = doc->State(i);
    return true;
}

bool CommitEdit(DShader *shader, const DShaderState &after, const char *what)
{
    DShaderState before;
    // Must come before the IndexOf below, since this call may be what brings the shader into the
    // document.
    if (!ShaderStateOf(shader, before))
    {
        QWarn("%s: the shader %s belongs to no shader file", what, shader ? shader->GetName() : "");
        return false;
    }
    // A choice that leaves everything as it was is no step of the history.
    bool same = after.SameAs(before) && after.layerCount == before.layerCount;
    // Origin and texture pointer are compared as well, so a layer replaced by an equal one with
    // another origin still counts as an edit.
    for (int l = 0; same && l < after.layerCount && l < DSHADER_MAX_LAYERS; l++)
        same = after.origin[l] == before.origin[l] && after.layer[l].texture == before.layer[l].texture;
    // No change counts as success, and the title needs no update.
    if (same)
        return true;
    bool ok = EditorDocument()->Edit(EditorDocument()->IndexOf(shader), before, after, what);
    UpdateTitle();
    return ok;
}

std::string MapWordFor(const char *file, const std::string &folder)
{
    std::string map;
    // `map` is used whether or not this succeeds: on failure it goes into the warning and is still
    // returned.
    if (!QPathFromFolder(folder.empty() ? "." : folder.c_str(), file, map))
        QWarn("Map %s is on another drive than the shader file: it is named by its absolute path, "
              "so the mod no longer works when moved to another machine",
              map.c_str());
    return map;
}
