// Each operation reads the edited shader's state from the session, preselects its values in the
// chooser, and commits a changed copy of that state as one step.
#include "operations.h"

#include "chooser.h"
#include "layer_ops.h"
#include "session.h"

#include "render/keywords.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/image.h"
#include "vireo/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The edited shader's state; false when there is none.
bool ShaderState(EditSession &s, DShaderState &state)
{
    // StateOf is asked only when a shader is selected; after a false answer the state is not to be
    // used.
    return s.GetShader() && s.StateOf(state);
}

// The edited layer of a state, or none.
DShaderLayer *StateLayer(const EditSession &s, DShaderState &state)
{
    // The index is held against both the layer count and the array's size, so a count larger than
    // the array still gives no pointer past its end.
    const int l = s.GetLayer();
    return l >= 0 && l < state.layerCount && l < DSHADER_MAX_LAYERS ? &state.layer[l] : nullptr;
}

// The edited shader's state with the edited layer in it; false when there is no such layer.
bool LayerState(EditSession &s, DShaderState &state, DShaderLayer *&layer)
{
    // The pointer leads into the caller's own state: writing through it changes what will be
    // committed. It must not outlive that state, and it does not follow a copy of it.
    layer = ShaderState(s, state) ? StateLayer(s, state) : nullptr;
    return layer != nullptr;
}

// Wraps a single column for Choose. On false the callers leave without a commit; those that index
// or branch by the chosen row also test for a negative one.
bool Ask(Chooser &c, const char *title, const char *prompt, ChooserColumn &column)
{
    ChooserColumn *cols[1] = {&column};
    return c.Choose(title, prompt, 1, cols);
}

// The order of the two rows is a contract with TakeOnOff, which reads row 0 as On and row 1 as
// Off.
void OnOffColumn(ChooserColumn &c, const char *title, bool on)
{
    c.title = title;
    c.Add("On", "1");
    c.Add("Off", "0");
    c.preselected = on ? 0 : 1;
}

// Sets or clears bits by an On/Off column's choice; no choice leaves them.
template <typename Bits> void TakeOnOff(const ChooserColumn &c, Bits &field, Bits bits)
{
    // Field and bits share one template type, so callers cast the DSL_ constants to uint32_t to
    // match the layer's flags.
    if (c.Chosen() == 0)
        field |= bits;
    else if (c.Chosen() == 1)
        field &= ~bits;
}

// One shader flag switched through an On/Off chooser.
void ChooseShaderFlag(EditSession &s, Chooser &chooser, uint32_t flag, const char *column, const char *title,
                      const char *prompt)
{
    DShaderState after;
    if (!ShaderState(s, after))
        return;
    ChooserColumn c;
    OnOffColumn(c, column, (after.flags & flag) != 0);
    if (!Ask(chooser, title, prompt, c) || c.Chosen() < 0)
        return;
    TakeOnOff(c, after.flags, flag);
    // The window's title serves as the name of the committed step too.
    s.Commit(after, title);
}

// The number chosen in a number column: the new value when the user changed it, else the old.
float TakeNumber(const ChooserNumber &n, float old)
{
    // Returning the old value itself keeps untouched numbers exact, so accepting a window to
    // change one number does not alter the others through rounding in the display.
    return n.changed ? n.value : old;
}

// Where "Map..." lists pictures: the shader file's folder.
std::string MapFolder(const EditSession &s)
{
    // An empty path cannot be listed, so the current directory is named outright. MapWordFor is
    // given s.Folder() itself instead, because there an empty folder already has that meaning.
    const std::string folder = s.Folder();
    return folder.empty() ? std::string(".") : folder;
}

// The pictures beside the shader file, sorted, as many as a chooser shows besides the four
// special names, the current map and "Browse...".
std::vector<std::string> PicturesIn(const std::string &folder)
{
    std::vector<std::string> maps;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the map chooser is left with its other entries.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && QImageTypeOf(name.c_str()) != QIMAGE_UNKNOWN)
            maps.push_back(name);
    }
    // Sorting comes before the cut because a directory is listed in no fixed order; otherwise the
    // pictures that drop out could differ from one call to the next.
    std::sort(maps.begin(), maps.end());
    // The 6 is four special names, one current map and one "Browse..." row, so the list built in
    // ChooseMap stays within the chooser's limit. If the current map is cut off here, ChooseMap
    // puts it back in front.
    if (maps.size() > (size_t)CHOOSER_MAX_ENTRIES - 6)
        maps.resize((size_t)CHOOSER_MAX_ENTRIES - 6);
    return maps;
}

// The functions in both tables share one signature, so operations that ask nothing still take a
// Chooser and leave it unnamed.
const Operation GLOBAL_OPERATIONS[] = {
    {"Culling", ChooseCulling}, {"Fog", ChooseFog},
    {"Sky", ChooseSky},         {"Shader...", ChooseShader},
    {"Add layer", AddLayer},    {"Delete layer", DeleteLayer},
    {"Layer up", MoveLayerUp},  {"Layer down", MoveLayerDown},
};

const Operation LAYER_OPERATIONS[] = {
    {"Blend function", ChooseBlendFunction},
    {"No blend func", SetNoBlendFunction},
    {"Texture env", ChooseTextureEnvironment},
    {"Map...", ChooseMap},
    {"Filtering", ChooseFiltering},
    {"Depth", ChooseDepth},
    {"Alpha test", ChooseAlphaTest},
    {"Texgen", ChooseTexgen},
    {"Texture scale", ChooseTextureScale},
    {"Material", ChooseMaterial},
};

} // namespace

// Returns a mode's table with its length, which is computed from the array, so a new row needs no
// change here. An unknown mode gives a null table with a count of 0, so a loop over the count does
// not touch it.
const Operation *OperationsOf(int mode, int &count)
{
    if (mode == OPERATIONS_GLOBAL) {
        count = (int)(sizeof GLOBAL_OPERATIONS / sizeof GLOBAL_OPERATIONS[0]);
        return GLOBAL_OPERATIONS;
    }
    if (mode == OPERATIONS_LAYER) {
        count = (int)(sizeof LAYER_OPERATIONS / sizeof LAYER_OPERATIONS[0]);
        return LAYER_OPERATIONS;
    }
    count = 0;
    return nullptr;
}

// ---- Global operations ----

void ChooseCulling(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    if (!ShaderState(s, after))
        return;
    const uint32_t mask = DSHADER_CULL_BACK | DSHADER_CULL_FRONT;
    ChooserColumn col;
    col.title = "Culling";
    AddWords(col, dCullModes, after.flags & mask);
    if (!Ask(chooser, "Polygon culling.", "Select FRONT, BACK or no culling of polygons.", col))
        return;
    // The choice is made on a copy that holds just the cull bits, then merged back. With back
    // culling and fog set, choosing front clears the back bit, sets the front bit and leaves fog
    // alone.
    unsigned int cull = after.flags & mask;
    TakeChoice(col, dCullModes, cull);
    after.flags = (after.flags & ~mask) | cull;
    s.Commit(after, "Culling");
}

void ChooseFog(EditSession &s, Chooser &c)
{
    ChooseShaderFlag(s, c, DSHADER_FOG, "Fog", "Fog.", "Select whether the shader is drawn with fog.");
}

void ChooseSky(EditSession &s, Chooser &c)
{
    ChooseShaderFlag(s, c, DSHADER_SKY, "Sky", "Sky.", "Select whether the shader is drawn as sky.");
}

// Changes which shader is edited, not its state, so it ends in Select rather than Commit. The
// shaders and their labels are added in step and the rows follow the same order, so the chosen row
// is an index into the shaders, and two shaders with equal labels stay distinct.
void ChooseShader(EditSession &s, Chooser &chooser)
{
    DShaderRender *q = s.GetQueue();
    if (!s.GetShader() || !q)
        return;
    // Every shader the queue draws with: the file's, then those made from materials.
    std::vector<DShader *> shaders;
    std::vector<std::string> labels;
    for (int i = 0; i < q->GetShaderCount(); i++)
        if (DShader *shader = q->GetShader(i)) {
            shaders.push_back(shader);
            labels.push_back(shader->GetName());
        }
    // Several items can draw with one shader, or with one already taken from the file, so a shader
    // found in the list is passed over.
    for (int i = 0; i < q->GetItemCount(); i++) {
        DRenderItem *item = q->GetItem(i);
        if (!item || !item->shader || std::find(shaders.begin(), shaders.end(), item->shader) != shaders.end())
            continue;
        shaders.push_back(item->shader);
        const std::string material = s.MaterialName(item->shader);
        labels.push_back(material.empty() ? std::string(item->shader->GetName()) : material + " (material)");
    }
    ChooserColumn c;
    c.title = "Shader";
    c.preselected = 0;
    // Shaders past the chooser's limit are not offered. If the edited shader is among those, row 0
    // stays preselected.
    for (size_t i = 0; i < shaders.size() && i < (size_t)CHOOSER_MAX_ENTRIES; i++) {
        c.Add(labels[i].c_str(), labels[i].c_str());
        if (shaders[i] == s.GetShader())
            c.preselected = (int)i;
    }
    // No choice has to end here: a negative row would turn into a huge index in the cast below.
    if (!Ask(chooser, "Shader.", "Select the shader to edit.", c) || c.Chosen() < 0)
        return;
    s.Select(shaders[(size_t)c.Chosen()], 0);
}

// Inserts a copy of the edited layer right after it and makes the copy the edited layer. Without
// an edited layer there is nothing to copy, and the shader stays as it is.
void AddLayer(EditSession &s, Chooser &)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    if (after.layerCount >= DSHADER_MAX_LAYERS) {
        QWarn("Shader %s has %d layers already; no more can be added", s.GetShader()->GetName(), DSHADER_MAX_LAYERS);
        return;
    }
    const int at = s.GetLayer() + 1;
    // Works from the end down so that no layer is overwritten before it has moved. With 3 layers
    // and layer 0 edited, 2 goes to 3 and 1 to 2, then 0 is copied to 1 and the count becomes 4.
    // The count is raised last because the loop starts from the old one.
    for (int i = after.layerCount; i > at; i--)
        MoveLayer(after, i - 1, i);
    CopyLayer(after, s.GetLayer(), at);
    after.layerCount++;
    s.Commit(after, "Add layer", at);
}

void DeleteLayer(EditSession &s, Chooser &)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    if (after.layerCount <= 1) {
        QWarn("Shader %s has only one layer; it cannot be deleted", s.GetShader()->GetName());
        return;
    }
    const int at = s.GetLayer();
    // Closes the gap upward from the deleted place, the opposite direction to AddLayer, for the
    // same reason. Deleting layer 1 of 4 moves 2 to 1 and 3 to 2, leaves 3 layers and selects
    // layer 0.
    for (int i = at; i + 1 < after.layerCount; i++)
        MoveLayer(after, i + 1, i);
    after.layerCount--;
    // The layer before the deleted one becomes the edited one; when the first is deleted, the new
    // first layer does, so the index stays within the smaller count.
    s.Commit(after, "Delete layer", at > 0 ? at - 1 : 0);
}

// Swaps the edited layer with the one `by` places away, which becomes the edited one.
static void MoveEditedLayer(EditSession &s, int by, const char *what)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    // Places count from 0 here, while the status texts count from 1. Both ends are tested before
    // the swap, so a refused move commits nothing.
    const int from = s.GetLayer(), to = from + by;
    if (to < 0) {
        s.Status("Layer 1 is the first layer already; it cannot move up");
        return;
    }
    if (to >= after.layerCount) {
        s.Status("Layer " + std::to_string(from + 1) + " is the last layer already; it cannot move down");
        return;
    }
    SwapLayers(after, from, to);
    // Passing the new place lets the selection follow the layer, so repeating the operation
    // carries the same layer further.
    s.Commit(after, what, to);
}

void MoveLayerUp(EditSession &s, Chooser &)
{
    MoveEditedLayer(s, -1, "Layer up");
}

void MoveLayerDown(EditSession &s, Chooser &)
{
    MoveEditedLayer(s, 1, "Layer down");
}

// ---- Layer operations ----

void ChooseBlendFunction(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    ChooserColumn src, dst;
    src.title = "Source blend";
    dst.title = "Destination blend";
    AddWords(src, dBlendFactors, layer->blendSrc);
    AddWords(dst, dBlendFactors, layer->blendDst);
    ChooserColumn *cols[2] = {&src, &dst};
    if (!chooser.Choose("Blend function.", "Select source and destination blend factors.", 2, cols))
        return;
    TakeChoice(src, dBlendFactors, layer->blendSrc);
    TakeChoice(dst, dBlendFactors, layer->blendDst);
    // Source one with destination zero yields the incoming colour unchanged, which is what drawing
    // without blending does, so that pair switches the flag off and every other pair switches it
    // on. The test needs the final pair and therefore follows both choices.
    if (layer->blendSrc == GL_ONE && layer->blendDst == GL_ZERO)
        layer->flags &= ~(uint32_t)DSL_BLEND;
    else
        layer->flags |= DSL_BLEND;
    s.Commit(after, "Blend function");
}

void SetNoBlendFunction(EditSession &s, Chooser &)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    layer->blendSrc = GL_ONE;
    layer->blendDst = GL_ONE;
    layer->flags &= ~(uint32_t)DSL_BLEND;
    s.Commit(after, "No blend func");
}

void ChooseTextureEnvironment(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    ChooserColumn env, mode, src[3], op[3];
    env.title = "Texture env";
    AddWords(env, dTexEnvModes, layer->texEnv);
    mode.title = "Combine RGB";
    AddWords(mode, dCombineModes, layer->combineRGB);
    char title[32];
    for (int k = 0; k < 3; k++) {
        snprintf(title, sizeof title, "Combiner src %d", k);
        src[k].title = title;
        AddWords(src[k], dCombineSources, layer->combineSrc[k]);
        snprintf(title, sizeof title, "Combiner Op %d", k);
        op[k].title = title;
        AddWords(op[k], dCombineOperands, layer->combineOp[k]);
    }
    // Each combiner source is placed next to its operand. The results are read from the columns
    // themselves, not by position in this array.
    ChooserColumn *cols[8] = {&env, &mode, &src[0], &op[0], &src[1], &op[1], &src[2], &op[2]};
    if (!chooser.Choose("Texture environment.", "Select texture environment and combiner options.", 8, cols))
        return;
    // The environment is taken first because it decides whether the other seven columns are read.
    // Changing away from the combiner leaves the combine fields of the state as they were.
    TakeChoice(env, dTexEnvModes, layer->texEnv);
    // The combine columns count with the combiner only: without it the file keeps none of them.
    if (layer->texEnv == GL_COMBINE_ARB) {
        TakeChoice(mode, dCombineModes, layer->combineRGB);
        for (int k = 0; k < 3; k++) {
            TakeChoice(src[k], dCombineSources, layer->combineSrc[k]);
            TakeChoice(op[k], dCombineOperands, layer->combineOp[k]);
        }
    }
    s.Commit(after, "Texture env");
}

void ChooseMap(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    // The pictures beside the shader file, the four special names and the file dialog.
    std::vector<std::string> maps = PicturesIn(MapFolder(s));
    for (const char *special : {"$cubemap0", "$trackenvmap", "$cubemap1", "$tracksunmap"})
        maps.push_back(special);
    // The current map may lie in another folder or have been cut from the list, so it is added in
    // front when missing; otherwise it could not be preselected. A layer without a map adds no row
    // and starts on row 0.
    const std::string current = MapOf(after, s.GetLayer());
    if (!current.empty() && std::find(maps.begin(), maps.end(), current) == maps.end())
        maps.insert(maps.begin(), current);
    ChooserColumn c;
    c.title = "Map";
    c.preselected = 0;
    for (size_t i = 0; i < maps.size(); i++) {
        c.Add(maps[i].c_str(), maps[i].c_str());
        if (maps[i] == current)
            c.preselected = (int)i;
    }
    // This row must come last: rows below maps.size() are indexes into maps, and the one equal to
    // it means the file dialog.
    c.Add("Browse...", "");
    if (!Ask(chooser, "Map.", "Select the layer's image file or cube map.", c) || c.Chosen() < 0)
        return;
    std::string map;
    if ((size_t)c.Chosen() < maps.size()) {
        map = maps[(size_t)c.Chosen()];
    } else {
        std::string path;
        // Leaving the dialog, or an empty path, drops the operation before the state has been
        // changed.
        if (!chooser.ChooseFile("Map...", "loadmap", MapFolder(s).c_str(), path) || path.empty())
            return;
        map = MapWordFor(path.c_str(), s.Folder());
    }
    // The map word and the texture stand for the same picture and are set together, so that the
    // layer does not name one picture and draw another.
    after.map[s.GetLayer()] = map.c_str();
    layer->texture = s.MapTexture(*layer, map);
    s.Commit(after, "Map");
}

bool IsPictureFile(const std::string &path)
{
    // The readers' own choice by name, on the extension alone (a folder's name may hold ".png").
    const std::string ext = std::filesystem::path(path).extension().string();
    // A path such as pics.png/readme has no extension and is refused. So is a file named just
    // .png, which std::filesystem treats as a name without an extension.
    return !ext.empty() && QImageTypeOf(ext.c_str()) != QIMAGE_UNKNOWN;
}

// Sets a layer's map from a known path, without a chooser. The layer is selected first because
// LayerState works on the session's edited layer. The answer is false for an empty path, a layer
// that cannot be selected or read, or a commit that reports failure.
bool SetLayerMap(EditSession &s, int layer, const std::string &path)
{
    DShaderState after;
    DShaderLayer *edited;
    if (path.empty() || !s.SelectLayer(layer) || !LayerState(s, after, edited))
        return false;
    const std::string map = MapWordFor(path.c_str(), s.Folder());
    after.map[layer] = map.c_str();
    edited->texture = s.MapTexture(*edited, map);
    return s.Commit(after, "Map");
}

void ChooseFiltering(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    ChooserColumn mip, mag, min;
    OnOffColumn(mip, "Mipmaps", (layer->flags & DSL_MIPMAP) != 0);
    mag.title = "Magnification";
    min.title = "Minification";
    // Magnification takes no mipmaps: the table's first two entries, nearest and linear.
    AddWords(mag, dFilters, layer->magFilter, 2);
    AddWords(min, dFilters, layer->minFilter);
    ChooserColumn *cols[3] = {&mip, &mag, &min};
    if (!chooser.Choose("Filtering.", "Select mipmaps and the magnification and minification filters.", 3, cols))
        return;
    TakeOnOff(mip, layer->flags, (uint32_t)DSL_MIPMAP);
    TakeChoice(mag, dFilters, layer->magFilter);
    TakeChoice(min, dFilters, layer->minFilter);
    // Mipmaps and filters belong to the texture: make it again with the new settings.
    const std::string map = MapOf(after, s.GetLayer());
    // Names starting with '$' are not picture files, so their texture is kept. MapTexture is
    // handed the layer itself, so the flags and filters have to be stored in it before this call.
    if (!map.empty() && map[0] != '$')
        layer->texture = s.MapTexture(*layer, map);
    s.Commit(after, "Filtering");
}

void ChooseDepth(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    ChooserColumn func, write;
    // A layer without depth test reads as "always".
    func.title = "Depth function";
    AddWords(func, dCompareFuncs, (layer->flags & DSL_DEPTH_TEST_OFF) ? (GLenum)GL_ALWAYS : layer->depthFunc);
    OnOffColumn(write, "Depth writes", (layer->flags & DSL_DEPTH_WRITE) != 0);
    ChooserColumn *cols[2] = {&func, &write};
    if (!chooser.Choose("Depth.", "Select the depth function and whether the layer writes depth.", 2, cols))
        return;
    // With no function chosen, both the function and the test flag stay as they were. Otherwise
    // the flag is derived afresh from the function, so choosing "less" for a layer whose test was
    // off turns the test on.
    if (func.Chosen() >= 0) {
        TakeChoice(func, dCompareFuncs, layer->depthFunc);
        // "always" is the file's way of switching the depth test off.
        if (layer->depthFunc == GL_ALWAYS)
            layer->flags |= DSL_DEPTH_TEST_OFF;
        else
            layer->flags &= ~(uint32_t)DSL_DEPTH_TEST_OFF;
    }
    TakeOnOff(write, layer->flags, (uint32_t)DSL_DEPTH_WRITE);
    s.Commit(after, "Depth");
}

void ChooseAlphaTest(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    ChooserColumn func, ref;
    func.title = "Alpha function";
    AddWords(func, dCompareFuncs, layer->alphaFunc);
    static const float common[] = {0, 1, 8, 32, 64, 128, 192, 254, 255};
    // The state holds the reference as a fraction, the window shows it in whole steps of 255. A
    // stored 0.5 is 127.5 and is offered as 128.
    ChooserNumber number = {0, 255, 0, std::round(layer->alphaRef * 255.0f), false};
    ref.title = "Reference";
    FillNumberColumn(ref, number, common, (int)(sizeof common / sizeof common[0]));
    ChooserColumn *cols[2] = {&func, &ref};
    if (!chooser.Choose("Alpha test.", "Select the alpha test function and its reference (0-255).", 2, cols))
        return;
    TakeChoice(func, dCompareFuncs, layer->alphaFunc);
    // Converting only a changed number keeps the stored fraction exact: reading the 128 offered
    // for 0.5 back would give about 0.502. A new 64 is stored as 64/255, about 0.251, and the
    // clamp keeps the result between 0 and 1.
    if (number.changed)
        layer->alphaRef = std::min(255.0f, std::max(0.0f, number.value)) / 255.0f;
    s.Commit(after, "Alpha test");
}

void ChooseTexgen(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    static const char *const titles[4] = {"Texgen S", "Texgen T", "Texgen R", "Texgen Q"};
    ChooserColumn c[4];
    ChooserColumn *cols[4];
    // Column k belongs to texGen[k], in the order s, t, r, q; the loop that reads the choices back
    // relies on the same order.
    for (int k = 0; k < 4; k++) {
        c[k].title = titles[k];
        AddWords(c[k], dTexGens, layer->texGen[k]);
        cols[k] = &c[k];
    }
    if (!chooser.Choose("Texture coordinate generation.", "Select the generation of s, t, r and q.", 4, cols))
        return;
    for (int k = 0; k < 4; k++)
        TakeChoice(c[k], dTexGens, layer->texGen[k]);
    s.Commit(after, "Texgen");
}

void ChooseTextureScale(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    static const float common[] = {0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 8};
    static const char *const titles[4] = {"Scale S", "Scale T", "Scale R", "Scale Q"};
    ChooserColumn c[4];
    // The user's numbers are read from this array after Choose returns, so it has to stay in place
    // as long as the columns filled from it are in use.
    ChooserNumber n[4];
    ChooserColumn *cols[4];
    for (int k = 0; k < 4; k++) {
        n[k] = {-16, 16, 2, layer->texScale[k], false, true};
        c[k].title = titles[k];
        FillNumberColumn(c[k], n[k], common, (int)(sizeof common / sizeof common[0]));
        cols[k] = &c[k];
    }
    if (!chooser.Choose("Texture scale.", "Select the texture coordinate scales s, t, r and q.", 4, cols))
        return;
    // A scale the user did not touch is kept as read, even when it is not among the common values.
    for (int k = 0; k < 4; k++)
        layer->texScale[k] = TakeNumber(n[k], layer->texScale[k]);
    s.Commit(after, "Texture scale");
}

void ChooseMaterial(EditSession &s, Chooser &chooser)
{
    DShaderState after;
    DShaderLayer *layer;
    if (!LayerState(s, after, layer))
        return;
    static const float shine[] = {0, 5, 10, 20, 40, 60, 80, 128};
    static const float part[] = {0, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1};
    static const char *const titles[7] = {"Shininess",  "Specular R", "Specular G", "Specular B",
                                          "Emission R", "Emission G", "Emission B"};
    ChooserColumn c[7];
    ChooserNumber n[7];
    ChooserColumn *cols[7];
    // The numbers follow the order of the titles: 0 is the shininess, 1 to 3 the specular colour,
    // 4 to 6 the emission. The loop that stores them uses the same offsets, so titles, numbers and
    // that loop must change together.
    n[0] = {0, 128, 0, (float)layer->shininess, false};
    for (int k = 0; k < 3; k++) {
        n[1 + k] = {0, 1, 2, layer->specular[k], false};
        n[4 + k] = {0, 1, 2, layer->emission[k], false};
    }
    for (int k = 0; k < 7; k++) {
        c[k].title = titles[k];
        // Shininess runs to 128 and the colour parts to 1, so they are offered different common
        // values.
        if (k == 0)
            FillNumberColumn(c[k], n[k], shine, (int)(sizeof shine / sizeof shine[0]));
        else
            FillNumberColumn(c[k], n[k], part, (int)(sizeof part / sizeof part[0]));
        cols[k] = &c[k];
    }
    if (!chooser.Choose("Material.", "Select the shininess and the specular and emission colours.", 7, cols))
        return;
    // Shininess is stored as a whole number and is rounded to the nearest one rather than cut off:
    // 12.6 would become 13.
    layer->shininess = (int)std::lround(TakeNumber(n[0], (float)layer->shininess));
    for (int k = 0; k < 3; k++) {
        layer->specular[k] = TakeNumber(n[1 + k], layer->specular[k]);
        layer->emission[k] = TakeNumber(n[4 + k], layer->emission[k]);
    }
    s.Commit(after, "Material");
}
