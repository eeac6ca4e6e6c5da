// Keeps the editor in step with its files on disk: the shader file, the model file and every
// picture the shaders and the model's materials use (all those the texture registry owns) are
// watched. A changed picture is re-read into its texture object; a
// changed shader or model file goes to the handler the editor set. A file caught half-written
// is retried for a second before its warning shows, and the last good state stays meanwhile.
// While reloading is held (the document has unsaved edits) shader and model changes are kept
// for later instead of loaded.
#ifndef LACQUER_LIVE_RELOAD_H
#define LACQUER_LIVE_RELOAD_H

#include "core/clock.h"
#include "vireo/filewatch.h"
#include "vireo/retry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DTextureRegistry;
class EditSession;

class LiveReload
{
public:
    // Answers whether the file loaded; false leaves the last good state and is retried.
    using Handler = std::function<bool(const std::string &path)>;

    // The clock times the reloads for the figures below (the editor's one clock).
    LiveReload(DTextureRegistry *registry, const EditorClock &clock, uint32_t retryMs = 1000);

    bool IsAvailable() const { return watcher.IsAvailable(); }
    void SetShaderFile(const char *path, Handler reload);
    void SetModelFile(const char *path, Handler reload);
    // Watches every picture the registry has loaded so far (after shaders were loaded).
    void WatchPictures();

    // Polls for changes and runs the reloads that are due. Pictures need the GL context
    // current. Answers the number of files reloaded.
    int Update(uint32_t nowMs);

    // Holding keeps shader and model changes aside; pictures still reload.
    void SetHold(bool on) { hold = on; }
    bool IsHeld() const { return hold; }
    // A shader or model change came in while held.
    bool HasHeldChanges() const { return !heldShader.empty() || !heldModel.empty(); }
    // Forgets the held changes (the document was reloaded or overwritten by other means).
    void DropHeldChanges();
    // Queues the held changes for loading now, whether held or not.
    void ReloadHeld(uint32_t nowMs);
    // Queues the shader file (and a held model change) for loading now, whether held or not.
    void ReloadShaderFile(uint32_t nowMs);

    // A reload that has loaded and waits for a frame to show it: the file, when its change was
    // seen and how long loading took.
    struct Loaded
    {
        std::string path;
        uint32_t seenMs, loadMs; // milliseconds of the clock
    };
    // Called once a frame was presented; answers the reloads that frame shows (and forgets
    // them), with the time now on the same clock.
    std::vector<Loaded> TakeShown(uint32_t &nowMs);

private:
    bool Load(const std::string &path);
    // The change of a file was seen now / is no longer waiting to load.
    void Seen(const std::string &path);
    void Forget(const std::string &path);

    DTextureRegistry *registry;
    QFileWatcher watcher;
    QRetryQueue retries;
    std::string shaderFile, modelFile; // as given
    Handler shaderHandler, modelHandler;
    bool hold = false;
    bool forced = false; // the queued shader and model changes load even while held
    std::string heldShader, heldModel;
    std::vector<std::pair<std::string, uint32_t>> seen; // changes being loaded: path, first seen
    std::vector<Loaded> loaded;
    const EditorClock &clock; // for the figures above
};

// The editor's use of it (editor/reload_editor.cpp), kept in the editor's application object.
struct EditorReload
{
    DTextureRegistry *registry = nullptr; // the owner of the shaders' map textures
    LiveReload *reloader = nullptr;
    std::string watchedShaders; // the document's file being watched
    std::string watchedModel;
    long long updatedMs = 0;                          // when the last reloads were done, before the frame was painted
    long long lastNotice = -100000, lastPictures = 0; // the held-changes notice, the picture scan
};

// Gives shader map textures their owner; before the first shader file is loaded.
void InstallTextureRegistry();
// Starts watching the shader file, the model and the pictures loaded so far.
void StartLiveReload(EditSession &session, const char *shaderFile, const char *modelFile);
// Once a frame: reloads what changed.
void UpdateLiveReload(EditSession &session);
// After a frame was presented: logs (debug) how long each reload it shows took from the change
// being seen to the frame.
void LiveReloadFramePresented();
// Stops watching and releases the textures (at exit).
void StopLiveReload();
// ctrl+R: reads the shader file again, discarding unsaved edits, and a held model change.
void ReloadFromDisk();
// The editor's reloader, or none before StartLiveReload.
LiveReload *EditorLiveReload();
#endif
