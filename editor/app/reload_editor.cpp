// The editor's live reload: which files are watched and what a change does to the editor.
#include "core/document.h"
#include "core/session.h"
#include "editor.h"
#include "live_reload.h"
#include "ui/statusline.h"

#include "render/fps.h"
#include "render/geode.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "render/texture_registry.h"
#include "vireo/file.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// A KMF file whose outer chunk is longer than the file was caught while being written.
bool KmfIsComplete(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t head[8];
    bool ok = fread(head, 1, 8, f) == 8 && fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    fclose(f);
    if (!ok || size < 8)
        return false;
    uint32_t len = (uint32_t)head[4] | ((uint32_t)head[5] << 8) | ((uint32_t)head[6] << 16) | ((uint32_t)head[7] << 24);
    return (uint64_t)len + 8 <= (uint64_t)size;
}

// A shader the render queue's items draw with, by name; none when no item has it.
DShader *ShaderNamed(const std::string &name)
{
    for (int i = 0; i < editor.queue->GetItemCount(); i++) {
        DRenderItem *item = editor.queue->GetItem(i);
        if (item && item->shader && item->shader->GetName() && name == item->shader->GetName())
            return item->shader;
    }
    return nullptr;
}

// Reads the model again in place of the current one; the edited shader and layer and the
// view's rotation stay.
bool ReloadModel(EditSession &session, const std::string &path)
{
    if (!KmfIsComplete(path)) {
        QWarn("Model '%s' is incomplete; keeping the one shown", path.c_str());
        return false;
    }
    DGeode *old = editor.model;
    DShader *shader = session.GetShader();
    const int layer = session.GetLayer();
    // A shader made from one of the old model's materials goes with it: the new model's shader
    // of the same name is edited instead.
    std::string madeFromMaterial;
    for (int i = 0; shader && i < editor.queue->GetItemCount(); i++) {
        DRenderItem *item = editor.queue->GetItem(i);
        if (item && item->shader == shader && (item->flags & DRI_OWNS_SHADER) && item->geob && item->geob->geode == old)
            madeFromMaterial = shader->GetName() ? shader->GetName() : "";
    }
    if (old)
        editor.queue->Remove(old);
    if (!LoadModel(session, path.c_str())) {
        // The old model goes back into the queue as it was.
        if (old)
            editor.queue->Add(old);
        editor.model = old;
        DShader *kept = madeFromMaterial.empty() ? shader : ShaderNamed(madeFromMaterial);
        if (!session.Select(kept, layer))
            session.Select(kept, 0);
        return false;
    }
    delete old;
    QMessage("Reloaded model '%s'\n", path.c_str());
    if (!madeFromMaterial.empty())
        shader = ShaderNamed(madeFromMaterial);
    if (shader && !session.Select(shader, layer))
        session.Select(shader, 0);
    return true;
}

// The file on disk says what the document says (as read or last saved): nothing to reload, as
// after the editor's own save.
bool DiskMatchesDocument(const ShaderDocument &doc)
{
    std::string disk, error;
    return ReadWholeFile(doc.GetPath(), disk, error) && disk == doc.GetText();
}

// The shader file the loader refused at start-up, read now that it changed on disk: the document
// opens it, and the model is read again, so its materials take the file's shaders in place of
// those made from them meanwhile.
bool OpenRefusedShaders(EditSession &session)
{
    if (!*session.File())
        return true;
    if (!session.Reload())
        return false;
    if (!editor.reload.watchedModel.empty())
        ReloadModel(session, editor.reload.watchedModel);
    ShowStatus((std::string("Loaded ") + session.Document().GetPath()).c_str());
    if (editor.reload.reloader)
        editor.reload.reloader->WatchPictures();
    return true;
}

// Reads the shader file again through the session, as one undoable edit: shaders change in
// place, the edited shader and layer stay while they exist.
bool ReloadShaders(EditSession &session)
{
    const ShaderDocument &doc = session.Document();
    if (!*doc.GetPath())
        return OpenRefusedShaders(session);
    if (DiskMatchesDocument(doc) && !doc.IsChanged())
        return true;
    if (!session.Reload())
        return false;
    if (editor.reload.reloader)
        editor.reload.reloader->WatchPictures(); // the file may map new pictures
    return true;
}

// The handler for changes of the shader file.
LiveReload::Handler ShaderReloader(EditSession &session)
{
    return [&session](const std::string &) { return ReloadShaders(session); };
}

// While the document has unsaved edits, changes on disk wait; the status line says so until
// ctrl+R reloads or ctrl+S overwrites.
void UpdateHold(EditSession &session)
{
    long long &lastNotice = editor.reload.lastNotice, &lastPictures = editor.reload.lastPictures;
    LiveReload *reloader = editor.reload.reloader;
    std::string &watchedShaders = editor.reload.watchedShaders;
    const ShaderDocument &doc = session.Document();
    // Another file opened as the document, or pictures mapped since: watch them too.
    if (*session.File() && watchedShaders != session.File()) {
        watchedShaders = session.File();
        reloader->SetShaderFile(watchedShaders.c_str(), ShaderReloader(session));
    }
    if (editor.clock.NowMs() - lastPictures > 1000) {
        lastPictures = editor.clock.NowMs();
        reloader->WatchPictures();
    }
    bool changed = doc.IsChanged();
    if (!changed && reloader->HasHeldChanges()) {
        // Saved (the file is the document's now) or undone back to the file as read.
        if (DiskMatchesDocument(doc))
            reloader->DropHeldChanges();
        else
            reloader->ReloadHeld((uint32_t)editor.clock.NowMs());
    }
    reloader->SetHold(changed);
    const long long now = editor.clock.NowMs();
    if (changed && reloader->HasHeldChanges() && now - lastNotice > STATUS_SHOW_MS - 500) {
        lastNotice = now;
        ShowStatus((std::string(session.File()) +
                    " changed on disk: ctrl+R reloads it (dropping your edits), ctrl+S overwrites it")
                       .c_str());
    }
}

} // namespace

void ReloadFromDisk()
{
    LiveReload *reloader = editor.reload.reloader;
    if (reloader)
        reloader->ReloadShaderFile((uint32_t)editor.clock.NowMs());
}

void InstallTextureRegistry()
{
    if (!editor.reload.registry)
        editor.reload.registry = new DTextureRegistry();
    dlibSettings.textureRegistry = editor.reload.registry;
}

void StartLiveReload(EditSession &session, const char *shaderFile, const char *modelFile)
{
    EditorReload &r = editor.reload;
    if (!r.reloader)
        r.reloader = new LiveReload(r.registry, editor.clock);
    LiveReload *reloader = r.reloader;
    if (!reloader->IsAvailable()) {
        QWarn("Files can't be watched here; changes on disk are not reloaded");
        return;
    }
    r.watchedShaders = shaderFile ? shaderFile : "";
    r.watchedModel = modelFile ? modelFile : "";
    reloader->SetShaderFile(shaderFile, ShaderReloader(session));
    if (modelFile && modelFile[0])
        reloader->SetModelFile(modelFile, [&session](const std::string &path) { return ReloadModel(session, path); });
    reloader->WatchPictures();
}

void UpdateLiveReload(EditSession &session)
{
    if (!editor.reload.reloader)
        return;
    UpdateHold(session);
    SelectViewContext();
    editor.reload.reloader->Update((uint32_t)editor.clock.NowMs());
    editor.reload.updatedMs = editor.clock.NowMs();
}

void LiveReloadFramePresented()
{
    if (!editor.reload.reloader)
        return;
    uint32_t now = 0;
    const int painting = (int)(editor.clock.NowMs() - editor.reload.updatedMs);
    for (const LiveReload::Loaded &l : editor.reload.reloader->TakeShown(now))
        QDebug("Reload of '%s' shown %u ms after its change was seen (loading took %u ms, the frame %d ms)\n",
               l.path.c_str(), now - l.seenMs, l.loadMs, painting);
}

void StopLiveReload()
{
    EditorReload &r = editor.reload;
    delete r.reloader;
    r.reloader = nullptr;
    dlibSettings.textureRegistry = nullptr;
    delete r.registry;
    r.registry = nullptr;
    r.watchedShaders.clear();
    r.watchedModel.clear();
}

LiveReload *EditorLiveReload()
{
    return editor.reload.reloader;
}
