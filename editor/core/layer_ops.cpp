/*
 * Copies and swaps the layers of a shader state and works out the map names they use. A layer is
 * spread over three parallel arrays, `layer`, `map` and `origin`, which must change together.
 * Indices outside the arrays are ignored; layerCount is neither checked nor changed, so that is
 * left to the caller.
 */
#include "layer_ops.h"

#include "vireo/log.h"
#include "vireo/pathname.h"

#include <utility>

void MoveLayer(DShaderState &s, int from, int to)
{
    if (from < 0 || to < 0 || from >= DSHADER_MAX_LAYERS || to >= DSHADER_MAX_LAYERS)
        return;
    // The source slot keeps its contents, origin included, until the caller overwrites it.
    s.layer[to] = s.layer[from];
    s.map[to] = s.map[from];
    s.origin[to] = s.origin[from];
}

void CopyLayer(DShaderState &s, int from, int to)
{
    if (from < 0 || to < 0 || from >= DSHADER_MAX_LAYERS || to >= DSHADER_MAX_LAYERS)
        return;
    MoveLayer(s, from, to);
    // A copy has no layer of its own in the file, and keeping the origin would make two layers
    // claim the same one.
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
    // A null text becomes "", as building a std::string from null is undefined.
    return i >= 0 && i < DSHADER_MAX_LAYERS && s.map[i].GetText() ? s.map[i].GetText() : "";
}

std::string MapWordFor(const char *file, const std::string &folder)
{
    std::string map;
    // An empty folder means the current one. A false answer only warns; the word is returned
    // either way.
    if (!QPathFromFolder(folder.empty() ? "." : folder.c_str(), file, map))
        QWarn("Map %s is on another drive than the shader file: it is named by its absolute path, "
              "so the mod no longer works when moved to another machine",
              map.c_str());
    return map;
}
