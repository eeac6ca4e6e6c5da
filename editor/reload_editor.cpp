// The editor's live reload: which files are watched and what a change does to the editor.
#include "editor.h"
#include "live_reload.h"

#include "render/fps.h"
#include "render/geode.h"
#include "render/texture.h"
#include "render/texture_registry.h"
#include "vireo/file.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdio>

namespace {

DTextureRegistry *registry = nullptr;
LiveReload *reloader = nullptr;
QTimer clock;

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

// Reads the model again in place of the current one; the edited shader and layer and the
// view's rotation stay.
bool ReloadModel(const std::string &path)
{
    if (!KmfIsComplete(path)) {
        QWarn("Model '%s' is incomplete; keeping the one shown", path.c_str());
        return false;
    }
    DGeode *old = editor.model;
    DShader *shader = editor.shader;
    int layer = editor.editLayer;
    if (old)
        editor.queue->Remove(old);
    if (!LoadModel(path.c_str())) {
        // The old model goes back into the queue as it was.
        if (old)
            editor.queue->Add(old);
        editor.model = old;
        editor.shader = shader;
        editor.editLayer = layer;
        return false;
    }
    delete old;
    QMessage("Reloaded model '%s'\n", path.c_str());
    if (shader) {
        editor.shader = shader;
        editor.editLayer = layer;
    }
    return true;
}

} // namespace

void InstallTextureRegistry()
{
    if (!registry)
        registry = new DTextureRegistry();
    dlibSettings.textureRegistry = registry;
}

void StartLiveReload(const char *shaderFile, const char *modelFile)
{
    if (!reloader)
        reloader = new LiveReload(registry);
    if (!reloader->IsAvailable()) {
        QWarn("Files can't be watched here; changes on disk are not reloaded");
        return;
    }
    clock.Start();
    // Shader files reload through the shader document; until it is there a change is only
    // reported.
    reloader->SetShaderFile(shaderFile, [](const std::string &path) {
        QMessage("Shader file '%s' changed on disk\n", path.c_str());
        return true;
    });
    if (modelFile && modelFile[0])
        reloader->SetModelFile(modelFile, ReloadModel);
    reloader->WatchPictures();
}

void UpdateLiveReload()
{
    if (!reloader)
        return;
    SelectViewContext();
    if (reloader->Update((uint32_t)clock.GetMilliSeconds()) > 0)
        reloader->WatchPictures(); // a reloaded shader file may map new pictures
}

void StopLiveReload()
{
    delete reloader;
    reloader = nullptr;
    dlibSettings.textureRegistry = nullptr;
    delete registry;
    registry = nullptr;
}

LiveReload *EditorLiveReload()
{
    return reloader;
}
