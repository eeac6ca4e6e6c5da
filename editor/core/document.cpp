#include "document.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/file.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"
#include "vireo/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

// The same fields the file can say and the same layers in the same places (a moved layer keeps
// its fields but not its place).
static bool SameShader(const DShaderState &a, const DShaderState &b)
{
    if (!a.SameAs(b))
        return false;
    for (int l = 0; l < a.layerCount; l++)
        if (a.origin[l] != b.origin[l])
            return false;
    return true;
}

// Whether two group names name the same shader: the loader makes a shader's name from its
// group in lower case, so "shader_Body" and "shader_body" are one shader.
static bool SameGroup(const std::string &a, const std::string &b)
{
    return QSameIgnoringCase(a, b);
}

bool ReadWholeFile(const std::string &path, std::string &out, std::string &error)
{
    if (QReadFile(path.c_str(), out))
        return true;
    error = "can't read " + path + ": " + strerror(errno);
    return false;
}

bool WriteFileAtomic(const std::string &given, const std::string &data, std::string &error)
{
    std::string path = QTranslatePath(given.c_str());
    // The file's bytes now become the backup; a file not there yet has none.
    std::string old;
    const bool hadFile = QReadFile(path.c_str(), old);
    if (!hadFile && errno != ENOENT) {
        error = "can't read " + path + ": " + strerror(errno);
        return false;
    }
    char err[512] = "";
    const std::string backup = path + ".bak";
    if (!plat::SaveFileWithBackup(path.c_str(), data.data(), data.size(), hadFile ? backup.c_str() : nullptr,
                                  old.data(), old.size(), err, sizeof err)) {
        error = err;
        return false;
    }
    return true;
}

ShaderDocument::ShaderDocument() : undoAt(0), nextId(1)
{}

DShader *ShaderDocument::GetShader(int i) const
{
    return i >= 0 && i < (int)shaders.size() ? shaders[(size_t)i].shader : nullptr;
}

int ShaderDocument::IndexOf(const DShader *shader) const
{
    for (size_t i = 0; i < shaders.size(); i++)
        if (shader && shaders[i].shader == shader)
            return (int)i;
    return -1;
}

bool ShaderDocument::Parse(const char *file, const std::string &folder, std::string &newText, std::vector<Parsed> &out,
                           std::string &error, DShaderDiagnostics *diagnostics) const
{
    if (!file || !*file) {
        error = "no file given";
        return false;
    }
    if (!ReadWholeFile(file, newText, error))
        return false;
    QInfo info;
    info.ReadMemory(newText.data(), newText.size());
    std::vector<std::string> groups;
    for (const QInfoNode *n = info.GetRoot()->child; n; n = n->next) {
        // A shader is made of the first group of its name.
        auto same = [n](const std::string &g) { return SameGroup(g, n->name); };
        if (n->kind == INFO_GROUP && strncmp(n->name, "shader_", 7) == 0 &&
            std::none_of(groups.begin(), groups.end(), same))
            groups.push_back(n->name);
    }
    if (groups.empty()) {
        error = std::string(file) + " holds no shader_ group";
        return false;
    }
    // The loader's findings name the file and the line they are about.
    DShaderParseOptions options;
    options.file = file;
    options.diagnostics = diagnostics;
    for (const std::string &g : groups) {
        Parsed p;
        p.group = g;
        p.shader = new DShader;
        DShaderLoader::Parse(&info, g.c_str(), p.shader, folder.c_str(), options);
        DReadShaderState(newText, g.c_str(), p.state);
        for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
            p.state.layer[k].texture = p.shader->layer[k].texture;
        out.push_back(p);
    }
    return true;
}

DShader *ShaderDocument::Place(Parsed &p, DShaderRender *queue)
{
    DShader *queued = queue ? queue->FindShader(p.shader->GetName()) : nullptr;
    if (queued) {
        p.state.GiveFields(*queued);
        for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
            queued->layer[k].texture = p.shader->layer[k].texture;
        delete p.shader;
        p.shader = nullptr;
        return queued;
    }
    DShader *shader = p.shader;
    p.shader = nullptr;
    if (queue) {
        int before = queue->GetShaderCount();
        queue->Add(shader);
        if (queue->GetShaderCount() == before) {
            delete shader;
            return nullptr;
        }
    }
    return shader;
}

ShaderDocument::Shader ShaderDocument::FromFile(Parsed &p, DShaderRender *queue)
{
    Shader s;
    s.group = p.group;
    s.saved = p.state;
    for (int k = 0; k < DSHADER_MAX_LAYERS; k++) {
        s.saved.origin[k] = nextId++;
        s.fileIds[k] = s.saved.origin[k];
    }
    s.now = s.saved;
    s.shader = Place(p, queue);
    return s;
}

bool ShaderDocument::Load(const char *file, DShaderRender *queue, std::string &error, DShaderDiagnostics *diagnostics)
{
    // The shaders' names and map names start from the file's folder as the mod names it, so the
    // same file gives the same shaders whatever form its path was given in.
    std::string newDir = QModFolder(file);
    std::string newText;
    std::vector<Parsed> parsed;
    if (!Parse(file, newDir, newText, parsed, error, diagnostics))
        return false;

    std::vector<Shader> made;
    for (Parsed &p : parsed) {
        Shader s = FromFile(p, queue);
        if (s.shader)
            made.push_back(s);
    }
    path = file;
    dir = newDir;
    text.swap(newText);
    shaders.swap(made);
    history.clear();
    undoAt = 0;
    lastChanged.clear();
    snapshots.clear();
    TakeSnapshot();
    return true;
}

bool ShaderDocument::Reload(DShaderRender *queue, std::string &error, DShaderDiagnostics *diagnostics)
{
    std::string newText;
    std::vector<Parsed> parsed;
    if (path.empty()) {
        error = "no file open";
        return false;
    }
    if (!Parse(path.c_str(), dir, newText, parsed, error, diagnostics))
        return false;

    std::vector<ShaderEdit> changes;
    std::vector<bool> inNewFile(shaders.size(), false);
    for (Parsed &p : parsed) {
        int i = -1;
        for (size_t k = 0; k < shaders.size(); k++)
            if (SameGroup(shaders[k].group, p.group))
                i = (int)k;
        if (i < 0) {
            // A group new in the file joins the document as read.
            Shader s = FromFile(p, queue);
            if (s.shader) {
                shaders.push_back(s);
                inNewFile.push_back(true);
            }
            continue;
        }
        delete p.shader; // the document's shader takes the parsed state through Apply
        p.shader = nullptr;
        Shader &s = shaders[(size_t)i];
        inNewFile[(size_t)i] = true;
        s.group = p.group; // saves patch the group as the file spells it now
        // The file's n-th layer group stays the layer it was, so edits undone onto the new
        // text patch the layer groups at the same places.
        if (!s.inFile)
            for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
                s.fileIds[k] = nextId++;
        for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
            p.state.origin[k] = s.fileIds[k];
        s.inFile = true;
        s.saved = p.state;
        if (!SameShader(s.now, s.saved))
            changes.push_back({i, s.now, s.saved});
    }
    // Shaders whose group is gone go back to their last state from the file, now as shaders the
    // file does not hold.
    for (size_t i = 0; i < inNewFile.size(); i++) {
        Shader &s = shaders[i];
        if (inNewFile[i] || !s.inFile)
            continue;
        s.inFile = false;
        for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
            s.fileIds[k] = -2;
        if (!SameShader(s.now, s.saved))
            changes.push_back({(int)i, s.now, s.saved});
    }
    text.swap(newText);
    if (!changes.empty())
        Edit(changes, "Reload");
    // Earlier texts no longer describe the file: a save goes into the text read now.
    snapshots.clear();
    TakeSnapshot();
    return true;
}

// At most this many texts are kept for a return to them.
static const size_t MAX_SNAPSHOTS = 32;

void ShaderDocument::TakeSnapshot()
{
    Snapshot snap;
    snap.text = text;
    for (const Shader &s : shaders)
        snap.states.push_back(s.now);
    snapshots.push_back(snap);
    if (snapshots.size() > MAX_SNAPSHOTS)
        snapshots.erase(snapshots.begin() + 1); // the text as read stays
}

bool ShaderDocument::SameShaders(const std::vector<DShaderState> &states) const
{
    if (states.size() != shaders.size())
        return false;
    for (size_t i = 0; i < shaders.size(); i++)
        if (!SameShader(shaders[i].now, states[i]))
            return false;
    return true;
}

int ShaderDocument::Adopt(DShader *shader, const char *group, const QString *maps)
{
    if (!shader || !group)
        return -1;
    int known = IndexOf(shader);
    if (known >= 0)
        return known;
    Shader s;
    s.group = group;
    s.shader = shader;
    s.inFile = false;
    s.saved.TakeFields(*shader);
    for (int k = 0; k < DSHADER_MAX_LAYERS; k++) {
        s.saved.origin[k] = nextId++;
        s.fileIds[k] = -2; // no layer group of the file
        if (maps)
            s.saved.map[k] = maps[k];
    }
    s.now = s.saved;
    shaders.push_back(s);
    return (int)shaders.size() - 1;
}

DShaderState ShaderDocument::State(int i) const
{
    if (i < 0 || i >= (int)shaders.size())
        return DShaderState();
    return shaders[(size_t)i].now;
}

void ShaderDocument::Apply(int i, const DShaderState &state)
{
    Shader &s = shaders[(size_t)i];
    DShaderState next = state;
    for (int l = 0; l < next.layerCount && l < DSHADER_MAX_LAYERS; l++) {
        // A new layer, or one whose map word changed while it kept the old texture, gets the
        // texture of its map.
        const DShaderLayer *old = nullptr;
        const char *oldMap = "";
        for (int k = 0; k < s.now.layerCount; k++)
            if (s.now.origin[k] == next.origin[l]) {
                old = &s.now.layer[k];
                oldMap = s.now.map[k].GetText();
            }
        DShaderLayer &layer = next.layer[l];
        bool load = old ? strcmp(oldMap, next.map[l].GetText()) != 0 && layer.texture == old->texture : !layer.texture;
        if (load && next.map[l].GetText()[0])
            layer.texture = DShaderLoader::ResolveMap(dir.c_str(), &layer, next.map[l].GetText(),
                                                      s.shader ? s.shader->GetName() : "");
    }
    s.now = next;
    if (s.shader)
        next.GiveFields(*s.shader);
}

bool ShaderDocument::Edit(int i, const DShaderState &before, const DShaderState &after, const char *what)
{
    return Edit(std::vector<ShaderEdit>{{i, before, after}}, what);
}

bool ShaderDocument::Edit(const std::vector<ShaderEdit> &changes, const char *what)
{
    if (changes.empty())
        return false;
    for (const ShaderEdit &c : changes)
        if (c.shader < 0 || c.shader >= (int)shaders.size())
            return false;
    Step step{changes, what ? what : ""};
    lastChanged.clear();
    for (ShaderEdit &c : step.changes) {
        for (int l = 0; l < DSHADER_MAX_LAYERS; l++)
            if (c.after.origin[l] < 0)
                c.after.origin[l] = nextId++;
        if (c.after.layerCount < 0)
            c.after.layerCount = 0;
        if (c.after.layerCount > DSHADER_MAX_LAYERS)
            c.after.layerCount = DSHADER_MAX_LAYERS;
        Apply(c.shader, c.after);
        lastChanged.push_back(c.shader);
        // The textures the new state got belong to the recorded step, so redo reuses them.
        c.after = shaders[(size_t)c.shader].now;
    }
    history.resize((size_t)undoAt);
    history.push_back(step);
    if ((int)history.size() > MAX_UNDO)
        history.erase(history.begin());
    undoAt = (int)history.size();
    return true;
}

bool ShaderDocument::Undo()
{
    if (!CanUndo())
        return false;
    const Step &s = history[(size_t)--undoAt];
    lastChanged.clear();
    for (size_t k = s.changes.size(); k-- > 0;) {
        Apply(s.changes[k].shader, s.changes[k].before);
        lastChanged.push_back(s.changes[k].shader);
    }
    return true;
}

bool ShaderDocument::Redo()
{
    if (!CanRedo())
        return false;
    const Step &s = history[(size_t)undoAt++];
    lastChanged.clear();
    for (const ShaderEdit &c : s.changes) {
        Apply(c.shader, c.after);
        lastChanged.push_back(c.shader);
    }
    return true;
}

bool ShaderDocument::IsChanged() const
{
    for (const Shader &s : shaders)
        if (!SameShader(s.now, s.saved))
            return true;
    return false;
}

bool ShaderDocument::ShaderChanged(int i) const
{
    return i >= 0 && i < (int)shaders.size() && !SameShader(shaders[(size_t)i].now, shaders[(size_t)i].saved);
}

std::vector<int> ShaderDocument::ChangedShaders() const
{
    std::vector<int> out;
    for (int i = 0; i < (int)shaders.size(); i++)
        if (ShaderChanged(i))
            out.push_back(i);
    return out;
}

DShaderState ShaderDocument::ForFile(const Shader &s) const
{
    DShaderState out = s.now;
    for (int l = 0; l < out.layerCount; l++) {
        int file = -1;
        for (int k = 0; k < s.saved.layerCount; k++)
            if (s.fileIds[k] == s.now.origin[l])
                file = k;
        out.origin[l] = file;
    }
    return out;
}

// The map word that names, from newDir, the picture `word` names from oldDir: special names and
// absolute paths stay as they are.
static QString MapWordFrom(const std::string &oldDir, const std::string &newDir, const QString &word)
{
    const char *w = word.GetText();
    if (!w[0] || w[0] == '$' || QIsAbsolutePath(w))
        return word;
    std::string file = DShaderLoader::MapFile(oldDir.c_str(), w), out;
    if (!QPathFromFolder(newDir.empty() ? "." : newDir.c_str(), file.c_str(), out))
        QWarn("Map %s is on another drive than the shader file: it is named by its absolute path, "
              "so the mod no longer works when moved to another machine",
              out.c_str());
    return QString(out.c_str());
}

bool ShaderDocument::SaveAs(const char *newPath, std::string &error)
{
    if (!newPath || !newPath[0]) {
        error = "no file name given";
        return false;
    }
    const std::string newDir = QModFolder(newPath);
    auto rewrite = [&](DShaderState &s) {
        for (int l = 0; l < s.layerCount && l < DSHADER_MAX_LAYERS; l++)
            s.map[l] = MapWordFrom(dir, newDir, s.map[l]);
    };
    // Everything the rewrite touches, to be put back when the file cannot be written.
    const std::string oldPath = path, oldDir = dir;
    const std::vector<Shader> oldShaders = shaders;
    const std::vector<Step> oldHistory = history;
    const std::vector<Snapshot> oldSnapshots = snapshots;

    for (Shader &s : shaders) {
        rewrite(s.now);
        rewrite(s.saved);
    }
    for (Step &step : history)
        for (ShaderEdit &c : step.changes) {
            rewrite(c.before);
            rewrite(c.after);
        }
    // The texts kept for a return to them say the old words.
    snapshots.clear();
    path = newPath;
    dir = newDir;
    if (Save(error))
        return true;
    path = oldPath;
    dir = oldDir;
    shaders = oldShaders;
    history = oldHistory;
    snapshots = oldSnapshots;
    return false;
}

bool ShaderDocument::Save(std::string &error)
{
    std::string out = text;
    const Snapshot *back = nullptr;
    for (const Snapshot &snap : snapshots)
        if (SameShaders(snap.states))
            back = &snap;
    if (back) {
        out = back->text;
    } else {
        for (const Shader &s : shaders) {
            if (!s.inFile && SameShader(s.now, s.saved))
                continue;
            DShaderState probe;
            if (!s.inFile && !DReadShaderState(out, s.group.c_str(), probe)) {
                // A shader made from a material gets its own group at the end of the file,
                // named so the model's material finds it at the next start.
                const char *eol = out.find("\r\n") != std::string::npos ? "\r\n" : "\n";
                if (!out.empty() && out.back() != '\n')
                    out += eol;
                out += s.group + eol + "{" + eol + "}" + eol;
            }
            if (!DWriteShader(out, s.group.c_str(), ForFile(s), error))
                return false;
        }
    }
    if (!WriteFileAtomic(path, out, error))
        return false;
    text.swap(out);
    for (Shader &s : shaders) {
        if (!s.inFile && s.now.SameAs(s.saved))
            continue;
        s.inFile = true;
        s.saved = s.now;
        for (int k = 0; k < DSHADER_MAX_LAYERS; k++)
            s.fileIds[k] = k < s.now.layerCount ? s.now.origin[k] : nextId++;
    }
    if (!back)
        TakeSnapshot();
    return true;
}

JournalStep ShaderDocument::JournalStepOf(const std::vector<int> &changed, const char *what, int64_t time) const
{
    JournalStep step;
    step.time = time;
    step.what = what ? what : "";
    for (int i : changed)
        if (i >= 0 && i < (int)shaders.size())
            step.shaders.push_back({shaders[(size_t)i].group, ForFile(shaders[(size_t)i])});
    return step;
}

int ShaderDocument::Recover(const std::vector<JournalStep> &steps, std::string &problems)
{
    int applied = 0;
    for (const JournalStep &step : steps) {
        std::vector<ShaderEdit> changes;
        for (const JournalShader &js : step.shaders) {
            int i = -1;
            for (size_t k = 0; k < shaders.size(); k++)
                if (SameGroup(shaders[k].group, js.group))
                    i = (int)k;
            if (i < 0) {
                if (problems.find(js.group) == std::string::npos)
                    problems += (problems.empty() ? "" : ", ") + js.group + " is not in the file";
                continue;
            }
            const Shader &s = shaders[(size_t)i];
            DShaderState after = js.state;
            for (int l = 0; l < after.layerCount && l < DSHADER_MAX_LAYERS; l++) {
                // The layer the file's layer group made, when it is still there, keeps its identity
                // and its texture; any other is a new layer.
                int file = after.origin[l];
                int id = file >= 0 && file < DSHADER_MAX_LAYERS ? s.fileIds[file] : -1;
                const DShaderLayer *old = nullptr;
                const char *oldMap = "";
                for (int k = 0; k < s.now.layerCount; k++)
                    if (id >= 0 && s.now.origin[k] == id) {
                        old = &s.now.layer[k];
                        oldMap = s.now.map[k].GetText();
                    }
                after.origin[l] = old ? id : -1;
                DShaderLayer &layer = after.layer[l];
                layer.texture = old && strcmp(oldMap, after.map[l].GetText()) == 0 ? old->texture : nullptr;
                if (!layer.texture && after.map[l].GetText()[0])
                    layer.texture = DShaderLoader::ResolveMap(dir.c_str(), &layer, after.map[l].GetText(),
                                                              s.shader ? s.shader->GetName() : "");
            }
            changes.push_back({i, s.now, after});
        }
        if (!changes.empty() && Edit(changes, step.what.c_str()))
            applied++;
    }
    return applied;
}
