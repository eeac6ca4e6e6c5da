// The editor's reloading of files changed on disk.
#include "live_reload.h"

#include "render/texture_registry.h"

#include <algorithm>

// A null registry is allowed: pictures are then neither watched nor reloaded.
LiveReload::LiveReload(DTextureRegistry *reg, uint32_t retryMs) : registry(reg), retries(retryMs, 50) {}

void LiveReload::SetShaderFile(const char *path, Handler reload)
{
    // The old path must be unwatched before shaderFile is overwritten, as it is the only record of
    // what to unwatch.
    if (!shaderFile.empty())
        watcher.Unwatch(shaderFile.c_str());
    shaderFile = path ? path : "";
    shaderHandler = std::move(reload);
    if (!shaderFile.empty())
        watcher.Watch(shaderFile.c_str());
}

void LiveReload::SetModelFile(const char *path, Handler reload)
{
    if (!modelFile.empty())
        watcher.Unwatch(modelFile.c_str());
    // A null path becomes empty, which stands for no model file, so Load matches nothing against
    // it.
    modelFile = path ? path : "";
    modelHandler = std::move(reload);
    if (!modelFile.empty())
        watcher.Watch(modelFile.c_str());
}

void LiveReload::WatchPictures()
{
    if (!registry)
        return;
    for (const std::string &p : registry->GetPaths())
        watcher.Watch(p.c_str());
}

void LiveReload::DropHeldChanges()
{
    heldShader.clear();
    heldModel.clear();
}

void LiveReload::ReloadHeld(uint32_t nowMs)
{
    // A held path is queued as if it had just changed, so the next Update passes it to Load.
    if (!heldShader.empty())
        retries.Changed(heldShader, nowMs);
    if (!heldModel.empty())
        retries.Changed(heldModel, nowMs);
    DropHeldChanges();
    // Without this, Load would put the path straight back on hold while hold is set.
    forced = true;
}

void LiveReload::ReloadShaderFile(uint32_t nowMs)
{
    if (shaderFile.empty())
        return;
    heldShader = shaderFile;
    ReloadHeld(nowMs);
}

bool LiveReload::Load(const std::string &path)
{
    // Both sides are normalised so that different spellings of one path still match.
    std::string norm = QFileWatcher::Normalise(path.c_str());
    bool isShader = !shaderFile.empty() && norm == QFileWatcher::Normalise(shaderFile.c_str());
    bool isModel = !modelFile.empty() && norm == QFileWatcher::Normalise(modelFile.c_str());
    bool done = true;
    if (isShader || isModel)
    {
        // Returning true reports the path as handled; it now waits in heldShader or heldModel
        // until ReloadHeld queues it again.
        if (hold && !forced)
        {
            (isShader ? heldShader : heldModel) = path;
            return true;
        }
        if (isShader && shaderHandler)
            done = shaderHandler(path) && done;
        // The handler stands before "&& done" so that it runs even when the shader handler has
        // failed.
        if (isModel && modelHandler)
            done = modelHandler(path) && done;
    }
    // A picture may also be one of the files above (an odd set-up, but harmless).
    if (registry && registry->Has(path.c_str()))
        done = registry->Reload(path.c_str()) && done;
    return done;
}

int LiveReload::Update(uint32_t nowMs)
{
    // The shader file goes first: a model reloaded with it links to the new shaders.
    std::vector<std::string> changed = watcher.Poll();
    std::stable_partition(changed.begin(), changed.end(), [this](const std::string &p) { return p == shaderFile; });
    for (const std::string &path : changed)
        retries.Changed(path, nowMs);
    if (!retries.IsPending())
    {
        forced = false;
        return 0;
    }
    int loaded = retries.Run(nowMs, [this](const std::string &path) { return Load(path); });
    // forced outlasts a failed load, so its retries pass the hold too, and ends once nothing is
    // pending.
    if (!retries.IsPending())
        forced = false;
    return loaded;
}
