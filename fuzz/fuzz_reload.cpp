// Fuzz target: the shader document reading its file again after a change on disk. The input is
// two shader files (split at the first 0xFF byte, or in the middle) and a few steering bytes: the
// first file is opened and edited, the second replaces it on disk and is read again. Afterwards
// the document must equal the file; undoing the reload must give back the edited states, and a
// save of them must read back as those states (or be refused with a reason).
#include "fuzz_bytes.h"
#include "core/document.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool WriteText(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

const std::string &Folder()
{
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/fuzz_reload_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    return dir;
}

// Small edits of the shaders' states, each one undo step.
void Edit(ShaderDocument &doc, Bytes &in)
{
    for (int e = in.Next() % 4; e > 0 && doc.GetShaderCount() > 0; e--) {
        int i = in.Next() % doc.GetShaderCount();
        DShaderState before = doc.State(i), after = before;
        uint8_t what = in.Next();
        int l = after.layerCount ? in.Next() % after.layerCount : 0;
        switch (what % 5) {
        case 0: after.flags ^= DSHADER_FOG; break;
        case 1: after.layer[l].flags ^= DSL_MIPMAP; break;
        case 2: after.layer[l].texScale[0] = (float)in.Next() / 8.0f; break;
        case 3:
            if (after.layerCount > 1) {
                std::swap(after.layer[0], after.layer[1]);
                std::swap(after.map[0], after.map[1]);
                std::swap(after.origin[0], after.origin[1]);
            }
            break;
        case 4:
            if (after.layerCount > 1)
                after.layerCount--;
            break;
        }
        doc.Edit(i, before, after, "fuzz");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (QLogSetFileOutput(false), true);
    (void)quiet;
    size_t steer = size > 16 ? 8 : 0;
    Bytes in{data, steer};
    const char *text = (const char *)data + steer;
    size_t rest = size - steer;
    const void *cut = memchr(text, 0xFF, rest);
    size_t split = cut ? (size_t)((const char *)cut - text) : rest / 2;
    const std::string first(text, split), second = cut ? std::string(text + split + 1, rest - split - 1)
                                                       : std::string(text + split, rest - split);

    const std::string path = Folder() + "/edit.shd";
    if (!WriteText(path, first))
        return 0;
    DShaderRender queue;
    ShaderDocument doc;
    std::string error;
    if (!doc.Load(path.c_str(), &queue, error))
        return 0;
    Edit(doc, in);
    std::vector<DShaderState> edited;
    for (int i = 0; i < doc.GetShaderCount(); i++)
        edited.push_back(doc.State(i));
    const int steps = doc.GetUndoCount();

    if (!WriteText(path, second))
        return 0;
    if (!doc.Reload(&queue, error)) {
        if (error.empty() || doc.GetUndoCount() != steps)
            abort();
        return 0;
    }
    // The document is the file now, as one step at most.
    if (doc.IsChanged() || doc.GetUndoCount() > steps + 1 || doc.GetText() != second) {
        fprintf(stderr, "after the reload: changed %d, steps %d -> %d\n", doc.IsChanged(), steps, doc.GetUndoCount());
        abort();
    }
    if (doc.GetUndoCount() == steps + 1) {
        // Undone: the edited states of the shaders the document had before.
        if (!doc.Undo())
            abort();
        for (size_t i = 0; i < edited.size(); i++)
            if (!doc.State((int)i).SameAs(edited[i])) {
                fprintf(stderr, "shader %zu not back to its edited state\n", i);
                abort();
            }
        if (in.Next() & 1) {
            doc.Redo();
            if (doc.IsChanged())
                abort();
            doc.Undo();
        }
    }
    // Saved, the file reads back as the document's shaders.
    if (!doc.Save(error)) {
        if (error.empty())
            abort();
        return 0;
    }
    DShaderRender other;
    ShaderDocument back;
    if (!back.Load(path.c_str(), &other, error))
        abort();
    for (int i = 0; i < back.GetShaderCount(); i++) {
        const char *name = back.GetShader(i)->GetName();
        for (int j = 0; j < doc.GetShaderCount(); j++)
            if (strcmp(doc.GetShader(j)->GetName(), name) == 0 && !back.State(i).SameAs(doc.State(j))) {
                fprintf(stderr, "%s saved differently\n", name);
                abort();
            }
    }
    return 0;
}
