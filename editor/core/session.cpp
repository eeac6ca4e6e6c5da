/*
 * Keeps one shader document and the selected shader and layer in step, and passes changes on to
 * the journal and the listeners. An edit starts with StateOf, which gives a copy to alter, and
 * Commit then puts it in the document. Commit, Undo, Redo, Reload and Recover share one order:
 * change the document, tell the journal, clamp the layer with KeepLayer, then call Changed. The
 * order matters, because the journal reads the document's latest step and listeners must find a
 * valid layer.
 */
#include "session.h"

#include "check.h"
#include "session_journal.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"

#include <algorithm>

namespace {

// The host's message place for as long as one lives.
class MessagesAbout
{
public:
    MessagesAbout(SessionHost *host, const char *file, int line) : host(host) { host->BeginMessagesAbout(file, line); }
    ~MessagesAbout() { host->EndMessagesAbout(); }

private:
    SessionHost *host;
};

} // namespace

// The host begins as quietHost, so calls through host need no null check.
EditSession::EditSession(DShaderRender *q) : queue(q), host(&quietHost), shader(nullptr), layer(0)
{}

void EditSession::AddListener(SessionListener *l)
{
    if (l && std::find(listeners.begin(), listeners.end(), l) == listeners.end())
        listeners.push_back(l);
}

void EditSession::RemoveListener(SessionListener *l)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
}

void EditSession::Changed()
{
    // The statistics are prepared first, as listeners may read them from the edited shader.
    if (shader)
        shader->EnsureStats();
    for (SessionListener *l : listeners)
        l->SessionChanged(*this);
}

void EditSession::Journal(const char *what, bool newText)
{
    if (journal)
        journal->Stepped(document, what, newText);
}

void EditSession::Status(const std::string &text)
{
    for (SessionListener *l : listeners)
        l->SessionStatus(text.c_str());
}

const char *EditSession::File() const
{
    return *document.GetPath() ? document.GetPath() : refusedPath.c_str();
}

DShaderLayer *EditSession::EditedLayer() const
{
    // The count alone is not relied on: the index must also fit the layer array.
    if (!shader || layer < 0 || layer >= shader->layerCount || layer >= DSHADER_MAX_LAYERS)
        return nullptr;
    return &shader->layer[layer];
}

bool EditSession::Select(DShader *s, int l)
{
    const int count = s ? std::min(s->layerCount, (int)DSHADER_MAX_LAYERS) : 0;
    // Layer 0 passes whatever the count. With 3 layers 0 to 2 pass; without layers, or with no
    // shader, just 0 does.
    if (l < 0 || (l >= count && l != 0))
        return false;
    shader = s;
    layer = l;
    Changed();
    return true;
}

void EditSession::SelectFirst()
{
    DShader *first = document.GetShader(0);
    if (!first && queue)
        first = queue->GetShader(0);
    // An item without a shader leaves first null, so the search goes on to the next item.
    for (int i = 0; !first && queue && i < queue->GetItemCount(); i++)
        if (DRenderItem *item = queue->GetItem(i))
            first = item->shader;
    Select(first, 0);
}

void EditSession::KeepLayer(int wanted)
{
    const int count = shader ? std::min(shader->layerCount, (int)DSHADER_MAX_LAYERS) : 0;
    // With 3 layers, a wanted 5 becomes 2 and -1 becomes 0; without layers the result is 0.
    layer = wanted < 0 ? 0 : wanted;
    if (layer >= count)
        layer = count > 0 ? count - 1 : 0;
}

std::string EditSession::MaterialName(const DShader *s) const
{
    if (!s || !queue)
        return "";
    for (int i = 0; i < queue->GetItemCount(); i++) {
        DRenderItem *item = queue->GetItem(i);
        // An item merely drawing with the shader is passed over; it must carry the flag for owning
        // it.
        if (!item || item->shader != s || !(item->flags & DRI_OWNS_SHADER) || !item->geob)
            continue;
        DMaterial *m = item->geob->GetShaderMaterial();
        if (m && m->name.GetText())
            return m->name.GetText();
    }
    return "";
}

// The name when the file lies in the document's folder, else the path from there to where the
// model found it.
std::string EditSession::MaterialMap(DTexture *tex) const
{
    const char *name = tex ? tex->GetName() : nullptr;
    if (!name || !*name)
        return "";
    const std::string folder = Folder();
    const char *base = QFileNamePart(name);
    // Tried in order under the folder. For models/tex/wood.tga these are wood.tga,
    // ../images/wood.tga and the full name; when none exists the bare file name is the answer.
    for (const std::string &candidate : {std::string(base), "../images/" + std::string(base), std::string(name)})
        if (QFileExists((folder + candidate).c_str()))
            return candidate;
    return base;
}

bool EditSession::StateOf(DShader *s, DShaderState &state)
{
    if (!s)
        return false;
    int i = document.IndexOf(s);
    if (i < 0) {
        const std::string material = MaterialName(s);
        if (material.empty())
            return false;
        // A material's layers carry textures but no map words, so these are derived from the
        // texture names for the document.
        QString maps[DSHADER_MAX_LAYERS];
        for (int k = 0; k < s->layerCount && k < DSHADER_MAX_LAYERS; k++)
            maps[k] = MaterialMap(s->layer[k].texture).c_str();
        i = document.Adopt(s, ("shader_" + material).c_str(), maps);
    }
    if (i < 0)
        return false;
    state = document.State(i);
    return true;
}

bool EditSession::Commit(const DShaderState &after, const char *what, int layerAfter)
{
    DShaderState before;
    // StateOf may adopt a material's shader into the document, which is why IndexOf can find it
    // further down.
    if (!StateOf(shader, before)) {
        QWarn("%s: the shader %s belongs to no shader file", what, shader ? shader->GetName() : "");
        return false;
    }
    // A choice that leaves everything as it was is no step of the history.
    bool same = after.SameAs(before) && after.layerCount == before.layerCount;
    // The layer counts are known to be equal by now, so one index fits both states; the loop ends
    // at the first difference.
    for (int l = 0; same && l < after.layerCount && l < DSHADER_MAX_LAYERS; l++)
        same = after.origin[l] == before.origin[l] && after.layer[l].texture == before.layer[l].texture;
    if (same)
        return true;
    if (!document.Edit(document.IndexOf(shader), before, after, what))
        return false;
    Journal(what);
    // Clamped after the edit, against the new layer count: a third layer added with layerAfter 2
    // would fall back to 1 against the old count.
    KeepLayer(layerAfter >= 0 ? layerAfter : layer);
    Changed();
    return true;
}

bool EditSession::Undo()
{
    const bool undone = document.Undo();
    // An undo is journaled forward, as a step holding the shaders as they now are, and not by
    // removing the earlier step.
    if (undone)
        Journal("Undo");
    // The edited layer may be gone after an undo of a layer added.
    KeepLayer(layer);
    Changed();
    return undone;
}

bool EditSession::Redo()
{
    const bool redone = document.Redo();
    if (redone)
        Journal("Redo");
    KeepLayer(layer);
    Changed();
    return redone;
}

bool EditSession::Save()
{
    if (!*document.GetPath()) {
        if (!refusedPath.empty())
            QWarn("Nothing saved: %s could not be read; mend it on disk and press ctrl+R", refusedPath.c_str());
        return false;
    }
    std::string error;
    const bool ok = document.Save(error);
    saveError = error;
    // Told after a failed save as well; the journal goes by whether the document still has
    // changes.
    if (journal)
        journal->Saved(document);
    if (ok)
        Status(std::string("Saved ") + document.GetPath());
    else
        QError("Can't save %s: %s", document.GetPath(), error.c_str());
    Changed();
    return ok;
}

bool EditSession::SaveAs(const char *path)
{
    if (!*document.GetPath() || !path || !*path)
        return false;
    std::string error;
    if (!document.SaveAs(path, error)) {
        saveError = error;
        QError("Can't save %s: %s", path, error.c_str());
        return false;
    }
    saveError.clear();
    // The document is the new file, as saved: the old file's journal goes.
    if (journal)
        journal->Opened(document);
    Status(std::string("Saved ") + document.GetPath());
    for (SessionListener *l : listeners)
        l->SessionOpened(document.GetPath());
    Changed();
    return true;
}

void EditSession::Close()
{
    // Its changes were saved or given up before it was closed.
    if (journal)
        journal->Discard();
    document = ShaderDocument();
    refusedPath.clear();
    shader = nullptr;
    layer = 0;
    Changed();
}

// A file none of whose shaders a part of the model uses changes nothing on screen: say why.
void EditSession::WarnUnusedShaders() const
{
    if (!queue || queue->GetItemCount() == 0)
        return;
    for (int i = 0; i < queue->GetItemCount(); i++)
        if (queue->GetItem(i) && document.IndexOf(queue->GetItem(i)->shader) >= 0)
            return;
    // Short enough for the status line; the README and the shader format say why.
    QWarn("No part of the model uses the shaders of %s, named %s<name> after its folder",
          QFileNamePart(document.GetPath()), document.GetFolder());
}

// Why the loader refused a shader file: a group left open hides every group after it, which is
// said with its line; otherwise the loader's reason.
void EditSession::ReportRefused(const std::string &path, const std::string &error)
{
    std::string text, unused, cause;
    int line = 0;
    // A file that can't be read leaves cause empty, and the loader's own reason is given instead.
    if (ReadWholeFile(path, text, unused)) {
        QLogHold quiet; // the file's own warnings were given by the load
        cause = UnclosedGroup(text, line);
    }
    if (cause.empty()) {
        QError("Can't load shader file: %s", error.c_str());
        return;
    }
    // Lives until the function returns, so the error below is logged with the file and line.
    MessagesAbout place(host, path.c_str(), line);
    QError("%s:%d: %s; no shader_ group is left", path.c_str(), line, cause.c_str());
}

bool EditSession::Open(const char *path)
{
    std::string error;
    host->PrepareGraphics();
    bool loaded = document.Load(path, queue, error, host->Diagnostics());
    if (!loaded) {
        ReportRefused(path ? path : "", error);
        // Kept just while no document is open: File then shows this path and Reload tries to open
        // it again.
        if (!*document.GetPath())
            refusedPath = path ? path : "";
        return false;
    }
    refusedPath.clear();
    if (journal)
        journal->Opened(document);
    // Set directly and not through Select, which would call Changed before SessionOpened is sent.
    shader = document.GetShader(0);
    layer = 0;
    WarnUnusedShaders();
    for (SessionListener *l : listeners)
        l->SessionOpened(path);
    Changed();
    return true;
}

bool EditSession::Reload()
{
    if (!*document.GetPath()) {
        // A copy, because Open clears refusedPath and goes on using the path it was given.
        const std::string refused = refusedPath;
        return !refused.empty() && Open(refused.c_str());
    }
    std::string error;
    host->PrepareGraphics();
    bool reloaded = document.Reload(queue, error, host->Diagnostics());
    if (!reloaded) {
        QWarn("Can't reload shader file: %s", error.c_str());
        return false;
    }
    // The new text is a new base, so the flag makes the journal start over instead of appending.
    Journal("Reload", true);
    // The document's shaders are refilled in place, never replaced.
    if (!shader || document.IndexOf(shader) < 0) {
        shader = document.GetShader(0);
        layer = 0;
    }
    KeepLayer(layer);
    Status(std::string("Reloaded ") + document.GetPath());
    Changed();
    return true;
}

int EditSession::Recover(const std::vector<JournalStep> &steps, std::string &problems)
{
    int applied = 0;
    host->PrepareGraphics(); // pictures are read for new map words
    for (const JournalStep &step : steps)
        if (document.Recover({step}, problems) > 0) {
            applied++;
            Journal(step.what.c_str());
        }
    // A recovered step may have taken the edited layer away.
    KeepLayer(layer);
    Changed();
    return applied;
}

DTexture *EditSession::MapTexture(DShaderLayer &l, const std::string &map)
{
    host->PrepareGraphics();
    return DShaderLoader::ResolveMap(document.GetFolder(), &l, map.c_str(), shader ? shader->GetName() : "");
}
