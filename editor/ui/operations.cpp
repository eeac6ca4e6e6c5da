// Fog, sky, the shader chooser, layer structure and the layer settings beyond blending and the
// texture environment. Each chooser shows the current values preselected; OK turns the choice
// into one edit of the shader (ShaderEdit), Cancel and Esc change nothing.
#include "operations.h"

#include "chooser_number.h"
#include "app/editor.h"
#include "panels.h"
#include "core/settings.h"
#include "shaderedit.h"
#include "statusline.h"

#include "render/geode.h"
#include "render/keywords.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/filedlg.h"
#include "vireo/image.h"
#include "vireo/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The chosen entry of a column, or -1 when it has none.
int Chosen(const ChooserColumn &c)
{
    return c.chosen >= 0 && c.chosen < c.count ? c.chosen : -1;
}

// "On" is entry 0 and "Off" entry 1. Callers rely on that order when they test Chosen(c) == 0, so
// the two must not be swapped.
void OnOffColumn(ChooserColumn &c, const char *title, bool on)
{
    c.title = title;
    c.Add("On", "1");
    c.Add("Off", "0");
    c.preselected = on ? 0 : 1;
}

// One shader flag switched through an On/Off chooser.
void ChooseShaderFlag(uint32_t flag, const char *column, const char *title, const char *prompt)
{
    DShader *shader = editor.shader;
    if (!shader)
        return;
    ChooserColumn c;
    OnOffColumn(c, column, (shader->flags & flag) != 0);
    ChooserColumn *cols[1] = {&c};
    if (!RunChooser(title, prompt, 1, cols) || Chosen(c) < 0)
        return;
    // The copy to edit is taken only once the chooser has closed, so a cancelled choice ends
    // before any state is built.
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    // Only the given bit changes. With flags 5 and flag 4, Off gives 1 and On leaves 5.
    after.flags = Chosen(c) == 0 ? (after.flags | flag) : (after.flags & ~flag);
    // The chooser's title also names the edit, "Fog." for instance.
    CommitEdit(shader, after, title);
}

// The number chosen in a number column: the new value when the user changed it, else the old.
float TakeNumber(const ChooserNumber &n, float old)
{
    // An untouched column gives back the very float the layer had, so opening a chooser and
    // pressing OK does not round values the user left alone.
    return n.changed ? n.value : old;
}

// The shader folder: where "Map..." lists images and where map names are relative to.
std::string MapFolder(DShader *shader)
{
    // An empty folder becomes "." because the directory listing and the file dialog need a path to
    // open. MapTexture passes the folder on unreplaced.
    std::string folder = ShaderFolder(shader);
    return folder.empty() ? std::string(".") : folder;
}

// A layer's texture for a map word: a cube map for the special names, else the image file read
// with the layer's mipmap and filter settings.
DTexture *MapTexture(DShader *shader, DShaderLayer &layer, const std::string &map)
{
    // OpenGL textures are made in the current context, so the view's context is selected before
    // the map is resolved.
    SelectViewContext();
    std::string dir = ShaderFolder(shader);
    return DShaderLoader::ResolveMap(dir.c_str(), &layer, map.c_str(), shader ? shader->GetName() : "");
}

} // namespace

// Switching shaders goes back to layer 0, since the old layer index may lie beyond the new
// shader's last layer. A null shader leaves the current one in place.
void SetEditedShader(DShader *shader)
{
    if (!shader)
        return;
    editor.shader = shader;
    editor.editLayer = 0;
    shader->EnsureStats();
}

void ChooseFog()
{
    ChooseShaderFlag(DSHADER_FOG, "Fog", "Fog.", "Select whether the shader is drawn with fog.");
}

void ChooseSky()
{
    ChooseShaderFlag(DSHADER_SKY, "Sky", "Sky.", "Select whether the shader is drawn as sky.");
}

// Picks another shader to edit and commits no edit, since only the selection in editor changes.
void ChooseShader()
{
    if (!editor.shader || !editor.queue)
        return;
    // Every shader the queue draws with: the file's, then those made from materials.
    std::vector<DShader *> shaders;
    // labels[i] belongs to shaders[i]. Both vectors grow together, so the index of the chosen
    // entry leads straight back to its shader.
    std::vector<std::string> labels;
    DShaderRender *q = editor.queue;
    for (int i = 0; i < q->GetShaderCount(); i++)
        if (DShader *s = q->GetShader(i))
        {
            shaders.push_back(s);
            labels.push_back(s->GetName());
        }
    for (int i = 0; i < q->GetItemCount(); i++)
    {
        DRenderItem *item = q->GetItem(i);
        // Several items may draw with one shader. The search keeps each shader to a single entry
        // and also skips those the first loop found.
        if (!item || !item->shader || std::find(shaders.begin(), shaders.end(), item->shader) != shaders.end())
            continue;
        shaders.push_back(item->shader);
        std::string material = MaterialName(item->shader);
        labels.push_back(material.empty() ? std::string(item->shader->GetName()) : material + " (material)");
    }
    ChooserColumn c;
    c.title = "Shader";
    c.preselected = 0;
    // Shaders beyond the chooser's limit are not offered. If the edited shader is among them,
    // entry 0 stays preselected.
    for (size_t i = 0; i < shaders.size() && i < (size_t)CHOOSER_MAX_ENTRIES; i++)
    {
        c.Add(labels[i].c_str(), labels[i].c_str());
        if (shaders[i] == editor.shader)
            c.preselected = (int)i;
    }
    ChooserColumn *cols[1] = {&c};
    if (!RunChooser("Shader.", "Select the shader to edit.", 1, cols) || Chosen(c) < 0)
        return;
    SetEditedShader(shaders[(size_t)Chosen(c)]);
}

// Inserts a copy of the edited layer right behind it, working on a copied state, and then makes
// the new layer the edited one.
void AddLayer()
{
    DShader *shader = editor.shader;
    if (!shader || !EditedLayer())
        return;
    // The shift below writes to index layerCount, so a full shader must be turned away before it.
    if (shader->layerCount >= DSHADER_MAX_LAYERS)
    {
        QWarn("Shader %s has %d layers already; no more can be added", shader->GetName(), DSHADER_MAX_LAYERS);
        return;
    }
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    const int at = editor.editLayer + 1;
    // The shift runs from the end down, so each layer moves into a place already vacated. With
    // three layers and at = 1, layer 2 goes to 3, then 1 to 2; the other direction would overwrite
    // layer 2 before it was moved.
    for (int i = after.layerCount; i > at; i--)
        MoveLayer(after, i - 1, i);
    CopyLayer(after, editor.editLayer, at);
    after.layerCount++;
    // The selection follows only a committed edit; otherwise at could point past the last layer.
    if (CommitEdit(shader, after, "Add layer"))
        editor.editLayer = at;
}

// Closes the gap over the edited layer in a copied state and commits it. A shader keeps at least
// one layer, so layer 0 remains valid to edit.
void DeleteLayer()
{
    DShader *shader = editor.shader;
    if (!shader || !EditedLayer())
        return;
    if (shader->layerCount <= 1)
    {
        QWarn("Shader %s has only one layer; it cannot be deleted", shader->GetName());
        return;
    }
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    // Here the shift runs upwards, each layer overwriting the one before it. Deleting layer 1 of
    // four moves 2 to 1, then 3 to 2; the leftover last place falls outside the reduced count.
    for (int i = editor.editLayer; i + 1 < after.layerCount; i++)
        MoveLayer(after, i + 1, i);
    after.layerCount--;
    // The layer before the deleted one is edited next. After deleting layer 0 the index stays 0,
    // which is now the former layer 1.
    if (CommitEdit(shader, after, "Delete layer"))
        editor.editLayer = editor.editLayer > 0 ? editor.editLayer - 1 : 0;
}

// Both moves come down to this swap of two neighbours. The caller must make sure that first and
// first + 1 are layers of the shader, as no range is checked here.
static void SwapWithNext(int first, const char *what)
{
    DShader *shader = editor.shader;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    SwapLayers(after, first, first + 1);
    CommitEdit(shader, after, what);
}

void MoveLayerUp()
{
    if (!editor.shader || !EditedLayer())
        return;
    // Layers count from 0 in the code and from 1 in the messages, so index 0 is reported as layer
    // 1.
    if (editor.editLayer == 0)
    {
        ShowStatus("Layer 1 is the first layer already; it cannot move up");
        return;
    }
    // Moving up is a swap with the layer before, so the pair starts one lower: for layer index 2
    // it is 1 and 2.
    SwapWithNext(editor.editLayer - 1, "Layer up");
    editor.editLayer--;
}

void MoveLayerDown()
{
    if (!editor.shader || !EditedLayer())
        return;
    // Without a following layer there is nothing to swap with. With three layers, index 2 stops
    // here because 2 + 1 reaches the count.
    if (editor.editLayer + 1 >= editor.shader->layerCount)
    {
        ShowStatus(("Layer " + std::to_string(editor.editLayer + 1) + " is the last layer already; it cannot move down")
                       .c_str());
        return;
    }
    SwapWithNext(editor.editLayer, "Layer down");
    editor.editLayer++;
}

// Offers map words in one column whose indexes match maps, with "Browse..." as the extra entry
// after them. The chosen word and its texture are then stored in one edit.
void ChooseMap()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    // The image files beside the shader file, the four special names and the file dialog.
    std::vector<std::string> maps;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields an empty listing instead of an
    // exception, and the special names and the dialog are still offered.
    for (const auto &entry : std::filesystem::directory_iterator(MapFolder(shader), ec))
    {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && QImageTypeOf(name.c_str()) != QIMAGE_UNKNOWN)
            maps.push_back(name);
    }
    std::sort(maps.begin(), maps.end());
    // The six places kept free are for the four special names, the current map if it is not
    // listed, and "Browse...". Trimming after the sort drops the names that come last in order.
    if (maps.size() > (size_t)CHOOSER_MAX_ENTRIES - 6)
        maps.resize((size_t)CHOOSER_MAX_ENTRIES - 6);
    for (const char *special : {"$cubemap0", "$trackenvmap", "$cubemap1", "$tracksunmap"})
        maps.push_back(special);
    DShaderState now;
    if (!ShaderStateOf(shader, now))
        return;
    const std::string current = MapOf(now, editor.editLayer);
    // A map from elsewhere is put in front, so that it can be preselected and pressing OK does not
    // swap it for another image.
    if (!current.empty() && std::find(maps.begin(), maps.end(), current) == maps.end())
        maps.insert(maps.begin(), current);
    ChooserColumn c;
    c.title = "Map";
    c.preselected = 0;
    for (size_t i = 0; i < maps.size(); i++)
    {
        c.Add(maps[i].c_str(), maps[i].c_str());
        if (maps[i] == current)
            c.preselected = (int)i;
    }
    // This entry's index equals maps.size(), which is how the code after the chooser tells it from
    // a listed map.
    c.Add("Browse...", "");
    ChooserColumn *cols[1] = {&c};
    if (!RunChooser("Map.", "Select the layer's image file or cube map.", 1, cols) || Chosen(c) < 0)
        return;
    std::string map;
    if ((size_t)Chosen(c) < maps.size())
        map = maps[(size_t)Chosen(c)];
    else
    {
        char path[1024] = "";
        QFileDlgPlace place;
        // The string is kept in a local because startDir holds only a pointer into it, which must
        // stay valid until the dialog returns.
        const std::string folder = MapFolder(shader);
        place.startDir = folder.c_str();
        place.owner = qapp ? qapp->GetShell() : nullptr;
        if (!QFileDlg("Map...", EditorUserSettings(), "loadmap", path, sizeof path, place) || !path[0])
            return;
        map = MapWordFor(path, ShaderFolder(shader));
    }
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    // The word and the texture change together, so what is drawn matches the name kept for the
    // layer.
    after.map[editor.editLayer] = map.c_str();
    after.layer[editor.editLayer].texture = MapTexture(shader, after.layer[editor.editLayer], map);
    CommitEdit(shader, after, "Map");
}

// Sets the mipmap flag and both filters in a copied state, then makes an image file's texture
// again so that they take effect.
void ChooseFiltering()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    ChooserColumn mip, mag, min;
    OnOffColumn(mip, "Mipmaps", (layer->flags & DSL_MIPMAP) != 0);
    mag.title = "Magnification";
    min.title = "Minification";
    // Magnification takes no mipmaps: the table's first two entries, nearest and linear.
    AddWords(mag, dFilters, layer->magFilter, 2);
    AddWords(min, dFilters, layer->minFilter);
    ChooserColumn *cols[3] = {&mip, &mag, &min};
    if (!RunChooser("Filtering.", "Select mipmaps and the magnification and minification filters.", 3, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    DShaderLayer &l = after.layer[editor.editLayer];
    // A column without a choice leaves its setting as it was; the same holds for the write flag in
    // ChooseDepth.
    if (Chosen(mip) >= 0)
        l.flags = Chosen(mip) == 0 ? (l.flags | DSL_MIPMAP) : (l.flags & ~(uint32_t)DSL_MIPMAP);
    TakeChoice(mag, dFilters, l.magFilter);
    TakeChoice(min, dFilters, l.minFilter);
    // Mipmaps and filters belong to the texture: make it again with the new settings.
    const std::string map = MapOf(after, editor.editLayer);
    // MapTexture reads the flags and filters from l, so they have to be set before this. Names
    // starting with '$' and layers without a map keep their present texture.
    if (!map.empty() && map[0] != '$')
        l.texture = MapTexture(shader, l, map);
    CommitEdit(shader, after, "Filtering");
}

// The depth function and the flag that turns the test off are shown as one column, so they are
// translated on the way in and again on the way out.
void ChooseDepth()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    ChooserColumn func, write;
    // A layer without depth test reads as "always".
    func.title = "Depth function";
    AddWords(func, dCompareFuncs, (layer->flags & DSL_DEPTH_TEST_OFF) ? (GLenum)GL_ALWAYS : layer->depthFunc);
    OnOffColumn(write, "Depth writes", (layer->flags & DSL_DEPTH_WRITE) != 0);
    ChooserColumn *cols[2] = {&func, &write};
    if (!RunChooser("Depth.", "Select the depth function and whether the layer writes depth.", 2, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    DShaderLayer &l = after.layer[editor.editLayer];
    // Without a chosen function both depthFunc and the test flag stay untouched, so a layer with
    // its test off is not switched on by accident.
    if (Chosen(func) >= 0)
    {
        // The function is stored first because the flag is derived from it: "always" sets
        // DSL_DEPTH_TEST_OFF, and every other function clears it.
        TakeChoice(func, dCompareFuncs, l.depthFunc);
        // "always" is the file's way of switching the depth test off.
        l.flags = l.depthFunc == GL_ALWAYS ? (l.flags | DSL_DEPTH_TEST_OFF) : (l.flags & ~(uint32_t)DSL_DEPTH_TEST_OFF);
    }
    if (Chosen(write) >= 0)
        l.flags = Chosen(write) == 0 ? (l.flags | DSL_DEPTH_WRITE) : (l.flags & ~(uint32_t)DSL_DEPTH_WRITE);
    CommitEdit(shader, after, "Depth");
}

void ChooseAlphaTest()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    ChooserColumn func, ref;
    func.title = "Alpha function";
    AddWords(func, dCompareFuncs, layer->alphaFunc);
    static const float common[] = {0, 1, 8, 32, 64, 128, 192, 254, 255};
    // The layer holds the reference as 0 to 1 and the column shows 0 to 255: 0.5 gives 127.5,
    // shown as 128.
    ChooserNumber number = {0, 255, 0, std::round(layer->alphaRef * 255.0f), false};
    ref.title = "Reference";
    FillNumberColumn(ref, number, common, (int)(sizeof common / sizeof common[0]));
    ChooserColumn *cols[2] = {&func, &ref};
    if (!RunChooser("Alpha test.", "Select the alpha test function and its reference (0-255).", 2, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    DShaderLayer &l = after.layer[editor.editLayer];
    TakeChoice(func, dCompareFuncs, l.alphaFunc);
    // Only a changed number is converted back, so an untouched 0.5 does not turn into 128 / 255,
    // about 0.502. The clamp keeps the result within 0 to 1.
    if (number.changed)
        l.alphaRef = std::min(255.0f, std::max(0.0f, number.value)) / 255.0f;
    CommitEdit(shader, after, "Alpha test");
}

void ChooseTexgen()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    ChooserColumn c[4];
    static const char *const titles[4] = {"Texgen S", "Texgen T", "Texgen R", "Texgen Q"};
    // cols holds pointers into c, so index k means the same coordinate in titles, c, cols and
    // texGen, in the order s, t, r, q.
    ChooserColumn *cols[4];
    for (int k = 0; k < 4; k++)
    {
        c[k].title = titles[k];
        AddWords(c[k], dTexGens, layer->texGen[k]);
        cols[k] = &c[k];
    }
    if (!RunChooser("Texture coordinate generation.", "Select the generation of s, t, r and q.", 4, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    for (int k = 0; k < 4; k++)
        TakeChoice(c[k], dTexGens, after.layer[editor.editLayer].texGen[k]);
    CommitEdit(shader, after, "Texgen");
}

void ChooseTextureScale()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    static const float common[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 8};
    static const char *const titles[4] = {"Scale S", "Scale T", "Scale R", "Scale Q"};
    ChooserColumn c[4];
    ChooserNumber n[4];
    ChooserColumn *cols[4];
    for (int k = 0; k < 4; k++)
    {
        n[k] = {-16, 16, 2, layer->texScale[k], false, true};
        c[k].title = titles[k];
        FillNumberColumn(c[k], n[k], common, (int)(sizeof common / sizeof common[0]));
        cols[k] = &c[k];
    }
    if (!RunChooser("Texture scale.", "Select the texture coordinate scales s, t, r and q.", 4, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    // All four scales are written, but TakeNumber hands back the layer's own value for those the
    // user did not change.
    for (int k = 0; k < 4; k++)
        after.layer[editor.editLayer].texScale[k] = TakeNumber(n[k], layer->texScale[k]);
    CommitEdit(shader, after, "Texture scale");
}

// Seven number columns are handled by one index: 0 is the shininess, 1 to 3 the specular colour
// and 4 to 6 the emission. The order of titles and the offsets 1 + k and 4 + k must agree.
void ChooseMaterial()
{
    DShader *shader = editor.shader;
    DShaderLayer *layer = EditedLayer();
    if (!layer)
        return;
    static const float shine[] = {0, 5, 10, 20, 40, 60, 80, 128};
    static const float part[] = {0, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1};
    static const char *const titles[7] = {"Shininess", "Specular R", "Specular G", "Specular B",
                                          "Emission R", "Emission G", "Emission B"};
    ChooserColumn c[7];
    ChooserNumber n[7];
    ChooserColumn *cols[7];
    n[0] = {0, 128, 0, (float)layer->shininess, false};
    for (int k = 0; k < 3; k++)
    {
        n[1 + k] = {0, 1, 2, layer->specular[k], false};
        n[4 + k] = {0, 1, 2, layer->emission[k], false};
    }
    for (int k = 0; k < 7; k++)
    {
        c[k].title = titles[k];
        // Shininess runs to 128, the limit in OpenGL, and so has its own list of common values;
        // the colour parts run from 0 to 1.
        if (k == 0)
            FillNumberColumn(c[k], n[k], shine, (int)(sizeof shine / sizeof shine[0]));
        else
            FillNumberColumn(c[k], n[k], part, (int)(sizeof part / sizeof part[0]));
        cols[k] = &c[k];
    }
    if (!RunChooser("Material.", "Select the shininess and the specular and emission colours.", 7, cols))
        return;
    DShaderState after;
    if (!ShaderStateOf(shader, after))
        return;
    DShaderLayer &l = after.layer[editor.editLayer];
    // Shininess is stored as an integer, so a chosen 12.6 becomes 13; a plain cast would cut it to
    // 12.
    l.shininess = (int)std::lround(TakeNumber(n[0], (float)layer->shininess));
    for (int k = 0; k < 3; k++)
    {
        l.specular[k] = TakeNumber(n[1 + k], layer->specular[k]);
        l.emission[k] = TakeNumber(n[4 + k], layer->emission[k]);
    }
    CommitEdit(shader, after, "Material");
}
