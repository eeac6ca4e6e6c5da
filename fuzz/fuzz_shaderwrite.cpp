// Fuzz target: the shader document's text patching. Any text is read as a shader file; the
// first bytes choose edits: values set and entries added through the info-text patcher (which
// must read back with the new values), entries renamed and removed (which must not break
// anything), and changed shader states written back (which must read back as the state, or be
// refused with a reason).
#include "fuzz_bytes.h"
#include "render/keywords.h"
#include "render/shaderwriter.h"
#include "vireo/info.h"
#include "vireo/infopatch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Collect(const QInfoNode *g, std::vector<const QInfoNode *> &out)
{
    for (const QInfoNode *n = g->child; n && out.size() < 4096; n = n->next) {
        out.push_back(n);
        if (n->kind == INFO_GROUP)
            Collect(n, out);
    }
}

std::string Trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

const char *const VALUES[] = {"1", "0", " spaced value", "x", "", "a b c", "$cubemap0", "20*2"};
const char *const NAMES[] = {"k", "map", "layer0", "new_key", "shader_x"};

GLenum Pick(const DKeywordTable &t, uint8_t b)
{
    return t.entries[b % t.count].value;
}

void MutateState(DShaderState &s, Bytes &in)
{
    int edits = in.Next() % 6;
    for (int e = 0; e < edits; e++) {
        uint8_t what = in.Next(), b = in.Next();
        int l = s.layerCount ? in.Next() % s.layerCount : 0;
        DShaderLayer &x = s.layer[l];
        switch (what % 14) {
        case 0: s.flags = (s.flags & ~3u) | (Pick(dCullModes, b)); break;
        case 1: s.flags ^= DSHADER_FOG; break;
        case 2: s.flags ^= DSHADER_SKY; break;
        case 3: x.flags ^= DSL_MIPMAP; break;
        case 4: x.minFilter = Pick(dFilters, b); break;
        case 5:
            x.blendSrc = Pick(dBlendFactors, b);
            x.blendDst = Pick(dBlendFactors, in.Next());
            if (x.blendSrc == GL_ONE && x.blendDst == GL_ZERO)
                x.flags &= ~(uint32_t)DSL_BLEND;
            else
                x.flags |= DSL_BLEND;
            break;
        case 6: x.flags &= ~(uint32_t)DSL_BLEND; x.blendSrc = x.blendDst = GL_ONE; break;
        case 7:
            x.depthFunc = Pick(dCompareFuncs, b);
            if (x.depthFunc == GL_ALWAYS)
                x.flags |= DSL_DEPTH_TEST_OFF;
            else
                x.flags &= ~(uint32_t)DSL_DEPTH_TEST_OFF;
            break;
        case 8:
            x.alphaFunc = Pick(dCompareFuncs, b);
            x.alphaRef = x.alphaFunc == GL_ALWAYS ? 0.0f : in.Next() / 255.0f;
            break;
        case 9: x.texEnv = Pick(dTexEnvModes, b); break;
        case 10: x.texScale[b % 4] = (float)in.Next() / 4.0f; break;
        case 11: x.texGen[b % 4] = Pick(dTexGens, in.Next()); break;
        case 12: x.shininess = (int8_t)b; break;
        case 13:
            if (s.layerCount > 1 && (b & 1)) { // drop the last layer
                s.layerCount--;
            } else if (s.layerCount > 1) { // swap two
                std::swap(s.layer[0], s.layer[1]);
                std::swap(s.map[0], s.map[1]);
                std::swap(s.origin[0], s.origin[1]);
            }
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first 32 bytes (when there are more) steer the edits; the rest is the text.
    size_t steer = size > 64 ? 32 : 0;
    Bytes in{data, steer};
    const std::string text((const char *)data + steer, size - steer);

    QInfo info;
    info.ReadMemory(text.data(), text.size());
    std::vector<const QInfoNode *> nodes;
    Collect(info.GetRoot(), nodes);

    // Values set and entries added: read back as set.
    if (!nodes.empty()) {
        QInfoPatch patch(text);
        struct Check
        {
            std::string path, value;
        };
        std::vector<Check> checks;
        std::vector<const QInfoNode *> touched;
        int edits = in.Next() % 4;
        for (int e = 0; e < edits; e++) {
            const QInfoNode *n = nodes[in.Next() * 131u % nodes.size()];
            const char *v = VALUES[in.Next() % 8];
            bool seen = false;
            for (const QInfoNode *t : touched)
                seen = seen || t == n;
            if (seen)
                continue;
            touched.push_back(n);
            QString path;
            QInfo::BuildPath(n, path);
            bool unique = info.FindNode(path.GetText()) == n;
            if (n->kind == INFO_GROUP && (in.Next() & 1)) {
                if (patch.AddValue(n, "fz_added", v) && unique && !n->ref)
                    checks.push_back({std::string(path.GetText()) + ".fz_added", v});
            } else if (patch.SetValue(n, v) && unique) {
                checks.push_back({path.GetText(), v});
            }
        }
        std::string out;
        if (patch.Apply(out)) {
            QInfo again;
            again.ReadMemory(out.data(), out.size());
            for (const Check &c : checks) {
                QString got;
                // Paths with dots inside names or past ten levels can't be looked up again.
                if (c.path.size() > 200 || !again.GetString(c.path.c_str(), got))
                    continue;
                // The patcher keeps the blanks the old value had around it.
                if (Trim(got.GetText()) != Trim(c.value)) {
                    fprintf(stderr, "%s: '%s' read back as '%s'\n", c.path.c_str(), c.value.c_str(), got.GetText());
                    abort();
                }
            }
        }
        // Renames and removals: only that nothing breaks.
        QInfoPatch other(text);
        for (int e = in.Next() % 3; e > 0; e--) {
            const QInfoNode *n = nodes[in.Next() * 977u % nodes.size()];
            if (in.Next() & 1)
                other.Rename(n, NAMES[in.Next() % 5]);
            else
                other.Remove(n);
        }
        const QInfoNode *g = nodes[in.Next() % nodes.size()];
        if (g->kind == INFO_GROUP)
            other.AddGroup(g, "fz_group", {{"a", "1"}, {"b", " two"}});
        if (other.Apply(out)) {
            QInfo again;
            again.ReadMemory(out.data(), out.size());
        }
    }

    // Shader states written back.
    int shaders = 0;
    for (const QInfoNode *n = info.GetRoot()->child; n && shaders < 3; n = n->next) {
        if (n->kind != INFO_GROUP || strncmp(n->name, "shader_", 7) != 0)
            continue;
        shaders++;
        DShaderState state;
        if (!DReadShaderState(text, n->name, state))
            continue;
        std::string out = text, error;
        // Unchanged: the same bytes.
        if (!DWriteShader(out, n->name, state, error) || out != text) {
            fprintf(stderr, "%s unchanged written differently: %s\n", n->name, error.c_str());
            abort();
        }
        MutateState(state, in);
        if (DWriteShader(out, n->name, state, error)) {
            DShaderState back;
            if (!DReadShaderState(out, n->name, back) || !back.SameAs(state))
                abort();
        } else if (error.empty()) {
            abort();
        }
    }
    return 0;
}
