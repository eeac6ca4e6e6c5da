/*
 * Turns a shader's state into edits of its file's text and proves them by reading the text back.
 * DWriteShader first has WriteStructure rename, remove and add layer groups if layers moved. It
 * then works in rounds: DReadShaderState reads the working text, KeyText compares each key with
 * the target, and a QInfoPatch gathers the edits and applies them together. Success needs a round
 * that finds nothing to write and a SameAs that agrees. Nodes and patches belong to one reading of
 * the text, so they are built anew after an Apply. The caller's text is replaced on success alone.
 */
#include "render/shaderwriter.h"

#include "render/keywords.h"
#include "vireo/info.h"
#include "vireo/infopatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Both lists end in nullptr, which stops the loops over them. A key added here needs a branch in
// KeyText too: without one its fingerprint is empty on both sides and it always compares equal.
const char *const dShaderKeys[] = {"cull", "fog", "sky", nullptr};
// "map" has to stay first: for a layer the loader has not read yet, DWriteShader looks at the
// first key alone.
const char *const dLayerKeys[] = {"map",        "mipmap",     "mag_filter", "min_filter", "blendfunc",
                                  "depthfunc",  "depthwrite", "alphafunc",  "texenv",     "texscale_s",
                                  "texscale_t", "texscale_r", "texscale_q", "texgen_s",   "texgen_t",
                                  "texgen_r",   "texgen_q",   "shininess",  "specular",   "emission",
                                  nullptr};

DShaderState::DShaderState() : flags(DSHADER_CULL_BACK | DSHADER_FOG), layerCount(0)
{
    // Origins start as the identity, which DWriteShader takes as "no layer moved".
    // DReadShaderState relies on this to number the layers it reads.
    for (int i = 0; i < DSHADER_MAX_LAYERS; i++)
        origin[i] = i;
}

void DShaderState::TakeFields(const DShader &shader)
{
    flags = shader.flags;
    layerCount = shader.layerCount;
    for (int i = 0; i < DSHADER_MAX_LAYERS; i++)
        layer[i] = shader.layer[i];
}

void DShaderState::GiveFields(DShader &shader) const
{
    shader.flags = flags;
    shader.layerCount = layerCount;
    for (int i = 0; i < DSHADER_MAX_LAYERS; i++) {
        // Picked up before the struct copy below overwrites it. The match is by slot number; the
        // origins play no part.
        DTexture *keep = shader.layer[i].texture;
        shader.layer[i] = layer[i];
        if (!shader.layer[i].texture)
            shader.layer[i].texture = keep;
    }
}

namespace {

// Floats as the shortest text that reads back as the same float, always with '.'.
std::string Float(float v)
{
    char buf[64];
    // Nine significant digits are enough to tell any two floats apart, so the loop needs no
    // further step. 0.1f stops at once with "0.1"; 1/3 fails at 6 and 7 digits and stops at 8 with
    // "0.33333334".
    for (int prec = 6; prec <= 9; prec++) {
        snprintf(buf, sizeof buf, "%.*g", prec, (double)v);
        for (char *p = buf; *p; p++)
            if (*p == ',')
                *p = '.';
        if (strtof(buf, nullptr) == v)
            break;
    }
    return buf;
}

std::string Word(const DKeywordTable &table, GLenum v)
{
    const char *w = table.Word(v);
    if (w)
        return w;
    char buf[32];
    snprintf(buf, sizeof buf, "<0x%x>", (unsigned)v); // no word: never reads back, so it is caught
    return buf;
}

std::string Bits(float v)
{
    // The exact bits as eight hex digits, so fingerprints differ on the smallest change of a
    // value, and even between 0 and -0.
    char buf[16];
    uint32_t u;
    memcpy(&u, &v, sizeof u);
    snprintf(buf, sizeof buf, "%08x", u);
    return buf;
}

// The words written for one key and the fingerprint of every field the key decides (equal
// fingerprints: the key needs no writing). layer -1 for the shader's own keys.
void KeyText(const DShaderState &s, int layer, const std::string &key, std::string &words, std::string &print)
{
    // Callers reuse their strings from key to key and the colour branch appends, so words and
    // print must both start empty.
    words.clear();
    if (layer < 0) {
        if (key == "cull")
            words = Word(dCullModes, s.flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT));
        else if (key == "fog")
            words = (s.flags & DSHADER_FOG) ? "1" : "0";
        else if (key == "sky")
            words = (s.flags & DSHADER_SKY) ? "1" : "0";
        print = words;
        return;
    }
    const DShaderLayer &l = s.layer[layer];
    print.clear();
    if (key == "map") {
        words = s.map[layer].GetText();
    } else if (key == "mipmap") {
        words = (l.flags & DSL_MIPMAP) ? "1" : "0";
    } else if (key == "mag_filter") {
        words = Word(dFilters, l.magFilter);
    } else if (key == "min_filter") {
        words = Word(dFilters, l.minFilter);
    } else if (key == "blendfunc") {
        // With blending off the words still depend on the stored factors: GL_ONE with GL_ZERO
        // gives "one zero", any other pair "none".
        if (l.flags & DSL_BLEND) {
            words = Word(dBlendFactors, l.blendSrc) + " " + Word(dBlendFactors, l.blendDst);
        } else {
            words = l.blendSrc == GL_ONE && l.blendDst == GL_ZERO ? "one zero" : "none";
        }
        // The words alone would hide differences: two layers with blending off can both say "none"
        // and hold different factors, and "one zero" is written with blending on or off. The flag
        // and both factors therefore go into the fingerprint.
        print = words + ((l.flags & DSL_BLEND) ? " on " : " off ") + Word(dBlendFactors, l.blendSrc) + " " +
                Word(dBlendFactors, l.blendDst);
    } else if (key == "depthfunc") {
        words = Word(dCompareFuncs, l.depthFunc);
        // The flag is not in the words, so two layers with the same function still differ here
        // when one has the depth test off.
        print = words + ((l.flags & DSL_DEPTH_TEST_OFF) ? " off" : " on");
    } else if (key == "depthwrite") {
        words = (l.flags & DSL_DEPTH_WRITE) ? "1" : "0";
    } else if (key == "alphafunc") {
        words = Word(dCompareFuncs, l.alphaFunc);
        // The reference is written in steps of 1/255: 0.5 gives 127.5, rounded to "128". GL_ALWAYS
        // passes whatever the reference is, so none is written for it.
        if (l.alphaFunc != GL_ALWAYS)
            words += " " + std::to_string(lroundf(l.alphaRef * 255.0f));
        // Holds the unrounded reference, even for GL_ALWAYS. A value that falls between two steps
        // thus keeps differing after it is written, and DWriteShader ends with an error instead of
        // accepting the rounded one.
        print = Word(dCompareFuncs, l.alphaFunc) + " " + Bits(l.alphaRef);
    } else if (key == "texenv") {
        if (l.texEnv == GL_COMBINE_ARB) {
            // Eight words in all: "combiner", the function, then a source and an operand for each
            // of the three arguments.
            words = "combiner " + Word(dTexEnvWords, l.combineRGB);
            for (int k = 0; k < 3; k++)
                words += " " + Word(dTexEnvWords, l.combineSrc[k]) + " " + Word(dTexEnvWords, l.combineOp[k]);
        } else {
            // The combine fields are not read without the combiner, and draw nothing then.
            words = Word(dTexEnvWords, l.texEnv);
        }
    } else if (key.compare(0, 9, "texscale_") == 0 && key.size() == 10) {
        int k = (int)(strchr("strq", key[9]) - "strq");
        words = Float(l.texScale[k]);
        print = Bits(l.texScale[k]);
    } else if (key.compare(0, 7, "texgen_") == 0 && key.size() == 8) {
        int k = (int)(strchr("strq", key[7]) - "strq");
        words = Word(dTexGens, l.texGen[k]);
    } else if (key == "shininess") {
        words = std::to_string(l.shininess);
    } else if (key == "specular" || key == "emission") {
        const float *c = key == "specular" ? l.specular : l.emission;
        for (int k = 0; k < 4; k++) {
            words += (k ? " " : "") + Float(c[k]);
            // Each component adds exactly eight digits, so the four need no separator to stay
            // distinct.
            print += Bits(c[k]);
        }
    }
    // Keys that set no fingerprint of their own are compared by their words.
    if (print.empty())
        print = words;
}

// The first entry of a group's own entries with the name.
const QInfoNode *Own(const QInfoNode *group, const char *name)
{
    // A null group gives a null result, so a lookup can be fed straight from another one that may
    // have failed.
    for (const QInfoNode *n = group ? group->child : nullptr; n; n = n->next)
        if (n->kind != INFO_COMMENT && strcmp(n->name, name) == 0)
            return n;
    return nullptr;
}

std::string LayerName(int i)
{
    return "layer" + std::to_string(i);
}

// Sets a key of a group: its own entry's value, or a new entry at the group's end.
bool SetKey(QInfoPatch &patch, const QInfoNode *group, const char *key, const std::string &words)
{
    const QInfoNode *e = Own(group, key);
    return e ? patch.SetValue(e, words.c_str()) : patch.AddValue(group, key, words.c_str());
}

// Renames, removes and adds layer groups so that layer j of the text is the file's layer
// origin[j] (or a new group).
bool WriteStructure(std::string &text, const char *group, const DShaderState &target, int baseCount,
                    std::string &error)
{
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    const QInfoNode *g = Own(info.GetRoot(), group);
    // The file's layer groups by number, as nodes of info's tree. Edits name a node and not a text
    // position or a name, so info must stay alive until the patch is applied.
    const QInfoNode *first[DSHADER_MAX_LAYERS] = {};
    for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
        first[k] = Own(g, LayerName(k).c_str());
    QInfoPatch patch(text);
    bool used[DSHADER_MAX_LAYERS] = {};
    // All renames refer to the text as it was read and land together in Apply, so a swap needs no
    // temporary name: origins {1, 0} rename "layer1" to "layer0" and "layer0" to "layer1".
    for (int j = 0; j < target.layerCount; j++) {
        int o = target.origin[j];
        if (o < 0)
            continue;
        // Refuses an origin beyond the layers the loader read, one without a group, and a group
        // claimed by two target layers. The range test comes first to keep the array accesses in
        // bounds.
        if (o >= baseCount || !first[o] || used[o]) {
            error = "layer " + std::to_string(o) + " of " + group + " is not a layer group of the file";
            return false;
        }
        used[o] = true;
        if (o != j && !patch.Rename(first[o], LayerName(j).c_str())) {
            error = "can't rename " + LayerName(o) + " of " + group;
            return false;
        }
    }
    // What no target layer claimed goes away: with three layers in the file and origins {0, 2},
    // "layer1" is removed while "layer2" takes its name.
    for (int k = 0; k < baseCount; k++)
        if (!used[k] && !patch.Remove(first[k])) {
            error = "can't remove " + LayerName(k) + " of " + group;
            return false;
        }
    // Entries named like a layer that the loader did not read as one would be read once the
    // layers before them exist: they get another name.
    for (const QInfoNode *n = g ? g->child : nullptr; n; n = n->next) {
        if (n->kind == INFO_COMMENT || strncmp(n->name, "layer", 5) != 0)
            continue;
        char *end;
        long k = strtol(n->name + 5, &end, 10);
        // Skips names without a plain number and numbers past a gap. The number equal to
        // layerCount is included, since it would directly follow the last layer: with two target
        // layers, a stray "layer2" would be read as a third.
        if (*end || end == n->name + 5 || k < 0 || k > target.layerCount || k >= DSHADER_MAX_LAYERS)
            continue;
        // A real layer's group has had its rename or removal above, or keeps its name. A later
        // duplicate of the same name is another node and does get renamed.
        if (k < baseCount && n == first[k])
            continue;
        if (!patch.Rename(n, ("unused_" + std::string(n->name)).c_str())) {
            error = std::string("can't rename the unused ") + n->name + " of " + group;
            return false;
        }
    }
    // A new group starts with its map alone, which is enough for the loader to read the layer. The
    // rounds in DWriteShader fill in the other keys.
    for (int j = 0; j < target.layerCount; j++)
        if (target.origin[j] < 0 &&
            !patch.AddGroup(g, LayerName(j).c_str(), {{"map", target.map[j].GetText()}})) {
            error = "can't add " + LayerName(j) + " to " + group;
            return false;
        }
    if (!patch.Apply(text)) {
        error = std::string("overlapping changes in ") + group;
        return false;
    }
    return true;
}

} // namespace

bool DShaderState::SameAs(const DShaderState &o) const
{
    // Fingerprints are compared, not words; w just receives the words, which are not needed here.
    std::string a, b, w;
    for (int k = 0; dShaderKeys[k]; k++) {
        KeyText(*this, -1, dShaderKeys[k], w, a);
        KeyText(o, -1, dShaderKeys[k], w, b);
        if (a != b)
            return false;
    }
    if (layerCount != o.layerCount)
        return false;
    for (int i = 0; i < layerCount; i++)
        for (int k = 0; dLayerKeys[k]; k++) {
            KeyText(*this, i, dLayerKeys[k], w, a);
            KeyText(o, i, dLayerKeys[k], w, b);
            if (a != b)
                return false;
        }
    return true;
}

bool DReadShaderState(const std::string &text, const char *group, DShaderState &out)
{
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    // On failure out is left untouched.
    if (!group || strncmp(group, "shader_", 7) != 0 || !info.FindNode(group))
        return false;
    // A second reading of text whose findings were given when it was loaded: they are dropped.
    struct Dropped : DShaderDiagnostics
    {
        void Report(const char *, int, DDiagnosticSeverity, const char *) override {}
    } dropped;
    DShaderParseOptions options;
    options.loadTextures = false;
    options.diagnostics = &dropped;
    DShader shader;
    DShaderLoader::Parse(&info, group, &shader, "", options);
    // TakeFields leaves maps and origins alone, so the reset is what clears those of an earlier
    // use of out.
    out = DShaderState();
    out.TakeFields(shader);
    QString map;
    for (int i = 0; i < out.layerCount; i++) {
        info.GetString(("" + std::string(group) + "." + LayerName(i) + ".map").c_str(), map);
        // As the loader takes it: without the blanks around it.
        const char *s = map.GetText();
        while (*s == ' ' || *s == '\t')
            s++;
        std::string m = s;
        // The '\r' covers files with CRLF line ends. Maps are compared as plain text, so a
        // leftover blank would make equal names differ.
        while (!m.empty() && (m.back() == ' ' || m.back() == '\t' || m.back() == '\r'))
            m.pop_back();
        out.map[i] = m.c_str();
    }
    return true;
}

bool DWriteShader(std::string &text, const char *group, const DShaderState &target, std::string &error)
{
    DShaderState base;
    if (!DReadShaderState(text, group, base)) {
        error = std::string("no group ") + (group ? group : "") + " in the file";
        return false;
    }
    // All edits go into this copy, so every failing return leaves the caller's text as it was.
    std::string work = text;
    bool moved = target.layerCount != base.layerCount;
    for (int j = 0; j < target.layerCount; j++)
        moved = moved || target.origin[j] != j;
    // Must come before the rounds: they find a layer by its name "layer<i>", so the groups need
    // their final names first.
    if (moved && !WriteStructure(work, group, target, base.layerCount, error))
        return false;

    // Each round writes the keys whose fields still differ; a key written can change what
    // another key left out means (an absent "min_filter" follows "mipmap", an absent
    // "alphafunc" the layer before), which the next round writes too.
    std::string wa, pa, wb, pb;
    // The limit ends the case where a written key reads back different each time. Success takes a
    // round without edits, so at most five rounds can change the text before a sixth confirms it.
    for (int round = 0; round < 6; round++) {
        DShaderState now;
        if (!DReadShaderState(work, group, now)) {
            error = std::string("lost group ") + group;
            return false;
        }
        QInfo info;
        info.ReadMemory(work.data(), work.size());
        const QInfoNode *g = Own(info.GetRoot(), group);
        QInfoPatch patch(work);
        std::string failed;
        for (int k = 0; dShaderKeys[k] && failed.empty(); k++) {
            KeyText(target, -1, dShaderKeys[k], wa, pa);
            KeyText(now, -1, dShaderKeys[k], wb, pb);
            if (pa != pb && !SetKey(patch, g, dShaderKeys[k], wa))
                failed = dShaderKeys[k];
        }
        for (int i = 0; i < target.layerCount && failed.empty(); i++) {
            // A layer that reads as wanted is left alone, wherever the loader found it.
            bool differs = i >= now.layerCount;
            for (int k = 0; dLayerKeys[k] && !differs; k++) {
                KeyText(target, i, dLayerKeys[k], wa, pa);
                KeyText(now, i, dLayerKeys[k], wb, pb);
                differs = pa != pb;
            }
            if (!differs)
                continue;
            const QInfoNode *lg = Own(g, LayerName(i).c_str());
            // A missing group is added with its map, and its other keys follow in the next round,
            // once the loader reads the layer. An entry of that name that is not a group can't be
            // used, and the write fails.
            if (!lg || lg->kind != INFO_GROUP) {
                if (lg || !patch.AddGroup(g, LayerName(i).c_str(), {{"map", target.map[i].GetText()}}))
                    failed = LayerName(i);
                continue;
            }
            // Beyond the layers read, only the map counts: without it the layer is not read.
            int keys = i < now.layerCount ? 1000 : 1;
            const QInfoNode *together = Own(lg, "texscale");
            bool scaleDone = false;
            for (int k = 0; dLayerKeys[k] && k < keys && failed.empty(); k++) {
                std::string key = dLayerKeys[k];
                KeyText(target, i, key, wa, pa);
                KeyText(now, i, key, wb, pb);
                if (pa == pb)
                    continue;
                if (together && (key == "texscale_s" || key == "texscale_t" || key == "texscale_r")) {
                    // "texscale" sets s, t and r at once, after the single keys.
                    if (scaleDone)
                        continue;
                    scaleDone = true;
                    // Writing a single key would have no effect while "texscale" overrides it. For
                    // a target of 2, 2, 2 its value becomes "2"; for 2, 2, 1 it is removed, and
                    // the next round writes the single keys that still differ. scaleDone keeps
                    // this to one edit of the entry per round.
                    const float *sc = target.layer[i].texScale;
                    bool ok = sc[0] == sc[1] && sc[1] == sc[2] ? patch.SetValue(together, Float(sc[0]).c_str())
                                                               : patch.Remove(together);
                    if (!ok)
                        failed = "texscale";
                    continue;
                }
                if (!SetKey(patch, lg, key.c_str(), wa))
                    failed = key;
            }
        }
        if (!failed.empty()) {
            error = "can't write " + failed + " of " + group;
            return false;
        }
        // With nothing left to write, another round would give the same result, so a remaining
        // difference, such as a wrong layer count, goes straight to the error below.
        if (patch.Empty()) {
            if (now.layerCount == target.layerCount && now.SameAs(target)) {
                text.swap(work);
                return true;
            }
            break;
        }
        if (!patch.Apply(work)) {
            error = std::string("overlapping changes in ") + group;
            return false;
        }
    }
    // A state the words cannot say (say a reference value between two steps of 1/255).
    DShaderState now;
    // Read again because the last round may have changed the text after its own reading.
    DReadShaderState(work, group, now);
    // Stays "layers" when no compared key differs, as when just the layer count is wrong.
    // Otherwise the last differing key is the one named, a layer's key before a shader key.
    std::string which = "layers";
    for (int k = 0; dShaderKeys[k]; k++) {
        KeyText(target, -1, dShaderKeys[k], wa, pa);
        KeyText(now, -1, dShaderKeys[k], wb, pb);
        if (pa != pb)
            which = dShaderKeys[k];
    }
    for (int i = 0; i < target.layerCount && i < now.layerCount; i++)
        for (int k = 0; dLayerKeys[k]; k++) {
            KeyText(target, i, dLayerKeys[k], wa, pa);
            KeyText(now, i, dLayerKeys[k], wb, pb);
            if (pa != pb)
                which = LayerName(i) + "." + dLayerKeys[k];
        }
    error = std::string("the file format can't say ") + which + " of " + group + " as it is";
    return false;
}
