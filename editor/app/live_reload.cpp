// The editor's reloading of files changed on disk.
#include "live_reload.h"

#include "render/texture_registry.h"

#include <algorithm>

// The clock is kept by reference, so it must outlive this object. A null registry is accepted:
// picture watching and reloading are then skipped.
LiveReload::LiveReload(DTextureRegistry *reg, const EditorClock &clock, uint32_t retryMs)
    : registry(reg), retries(retryMs, 50), clock(clock)
{}

void LiveReload::SetShaderFile(const char *path, Handler reload)
{
    // The old path is unwatched before it is overwritten, since the member is the only record of
    // it here. A null or empty path just ends the watch.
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

void LiveReload::Seen(const std::string &path)
{
    // A file changed again before it loaded (caught half-written) counts from its last change.
    Forget(path);
    seen.emplace_back(path, (uint32_t)clock.NowMs());
}

void LiveReload::Forget(const std::string &path)
{
    // Seen() calls this before it adds, so a path has at most one entry and the search can stop at
    // the first match.
    for (size_t i = 0; i < seen.size(); i++)
        if (seen[i].first == path) {
            seen.erase(seen.begin() + (long)i);
            return;
        }
}

void LiveReload::ReloadHeld(uint32_t nowMs)
{
    // The pointers refer to the held members themselves, so these are cleared only after both
    // paths are queued.
    for (const std::string *held : {&heldShader, &heldModel})
        if (!held->empty()) {
            retries.Changed(*held, nowMs);
            Seen(*held);
        }
    DropHeldChanges();
    // Stays set until Update() finds the queue empty, so a forced load that fails and is retried
    // still gets past the hold.
    forced = true;
}

void LiveReload::ReloadShaderFile(uint32_t nowMs)
{
    if (shaderFile.empty())
        return;
    // Marking the file as held queues it even though nothing changed on disk, together with a
    // model change already held.
    heldShader = shaderFile;
    ReloadHeld(nowMs);
}

bool LiveReload::Load(const std::string &path)
{
    std::string norm = QFileWatcher::Normalise(path.c_str());
    bool isShader = !shaderFile.empty() && norm == QFileWatcher::Normalise(shaderFile.c_str());
    bool isModel = !modelFile.empty() && norm == QFileWatcher::Normalise(modelFile.c_str());
    bool done = true;
    if (isShader || isModel) {
        if (hold && !forced) {
            (isShader ? heldShader : heldModel) = path;
            // Kept aside, not loaded: its time starts again when it is let through.
            Forget(path);
            // True takes the path off the retries; with its seen entry gone, Update() records no
            // load for it.
            return true;
        }
        // The handler stands left of && so that it runs whatever done holds; one failure makes the
        // whole path count as failed.
        if (isShader && shaderHandler)
            done = shaderHandler(path) && done;
        if (isModel && modelHandler)
            done = modelHandler(path) && done;
    }
    // A picture may also be one of the files above (an odd set-up, but harmless).
    if (registry && registry->Has(path.c_str()))
        done = registry->Reload(path.c_str()) && done;
    return done;
}

std::vector<LiveReload::Loaded> LiveReload::TakeShown(uint32_t &nowMs)
{
    nowMs = (uint32_t)clock.NowMs();
    std::vector<Loaded> out;
    // The swap empties the member, so each reload is reported for one frame only.
    out.swap(loaded);
    return out;
}

int LiveReload::Update(uint32_t nowMs)
{
    // The shader file goes first: a model reloaded with it links to the new shaders.
    std::vector<std::string> changed = watcher.Poll();
    std::stable_partition(changed.begin(), changed.end(), [this](const std::string &p) { return p == shaderFile; });
    for (const std::string &path : changed) {
        retries.Changed(path, nowMs);
        Seen(path);
    }
    if (!retries.IsPending()) {
        forced = false;
        seen.clear();
        return 0;
    }
    int count = retries.Run(nowMs, [this](const std::string &path) {
        const uint32_t start = (uint32_t)clock.NowMs();
        const bool ok = Load(path);
        // A failed try keeps its entry, so a later success still counts from the change: seen at
        // 1000, loaded from 1200 to 1230, it gives seenMs 1000 and loadMs 30.
        for (const std::pair<std::string, uint32_t> &s : seen)
            if (ok && s.first == path) {
                loaded.push_back({path, s.second, (uint32_t)clock.NowMs() - start});
                break;
            }
        if (ok)
            Forget(path);
        return ok;
    });
    if (!retries.IsPending()) {
        forced = false;
        seen.clear();
    }
    return count;
}
