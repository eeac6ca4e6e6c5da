// The edit session: the shader document and the selection (the edited shader and its edited
// layer), and the one place that changes them. Every change of the document or the selection
// goes through the session, which keeps the selection valid (a shader of the render queue, a
// layer it has), prepares the edited shader's statistics and then tells its listeners once. No
// window here: the program registers listeners (the title bar, the status line) and a host that
// makes the graphics context current and places the loader's messages.
//
// One edit, from an operation:
//
//     DShaderState after;
//     if (session.StateOf(after)) {
//         after.layer[session.GetLayer()].flags ^= DSL_MIPMAP;
//         session.Commit(after, "Mipmap");
//     }
#ifndef LACQUER_EDIT_SESSION_H
#define LACQUER_EDIT_SESSION_H

#include "document.h"

#include <string>
#include <vector>

class DShader;
class DShaderDiagnostics;
class DShaderRender;
class DTexture;
class DShaderLayer;
class EditSession;
class SessionJournal;

// What the session needs of the program around it.
class SessionHost
{
public:
    virtual ~SessionHost() {}
    // Called before a shader file or a picture is read: textures are made, so the graphics
    // context must be current.
    virtual void PrepareGraphics() {}
    // Where the shader loader's findings go, each with its file and line (none: the log).
    virtual DShaderDiagnostics *Diagnostics() { return nullptr; }
    // From this call to EndMessagesAbout, the log's warnings and errors are about the file, at
    // `line` (0: not known).
    virtual void BeginMessagesAbout(const char * /*file*/, int /*line*/) {}
    virtual void EndMessagesAbout() {}
};

// Told once after each change the session makes.
class SessionListener
{
public:
    virtual ~SessionListener() {}
    // The document or the selection changed (the title's changed mark, the thumbnails).
    virtual void SessionChanged(const EditSession &session) = 0;
    // Something done, for the status line ("Saved models/edit.shd").
    virtual void SessionStatus(const char * /*text*/) {}
    // A file became the document (the recent files).
    virtual void SessionOpened(const char * /*path*/) {}
};

class EditSession
{
public:
    // The queue holds the model's shaders: the document's, and those made from its materials.
    explicit EditSession(DShaderRender *queue = nullptr);

    void SetQueue(DShaderRender *queue) { this->queue = queue; }
    DShaderRender *GetQueue() const { return queue; }
    // None: the session asks nothing of the program (tests).
    void SetHost(SessionHost *h) { host = h ? h : &quietHost; }
    void AddListener(SessionListener *listener);
    void RemoveListener(SessionListener *listener);
    // Where every step of the document is journaled from now on, for crash safety (none:
    // nothing is journaled). The journal is told of each step, save and open.
    void SetJournal(SessionJournal *j) { journal = j; }
    SessionJournal *GetJournal() const { return journal; }

    const ShaderDocument &Document() const { return document; }
    // The document's file; before one is open, the file the loader refused (see Open); else "".
    const char *File() const;

    // The edited shader (none without a model) and layer.
    DShader *GetShader() const { return shader; }
    int GetLayer() const { return layer; }
    // The edited layer when the shader has it; otherwise none.
    DShaderLayer *EditedLayer() const;
    // Makes `layer` of `shader` the edited one. False (nothing changes) when the shader has no
    // such layer; a shader without layers is edited at layer 0; none selects nothing.
    bool Select(DShader *shader, int layer);
    bool SelectLayer(int layer) { return Select(shader, layer); }
    // The document's first shader at layer 0; without one the queue's first, else the first one
    // the queue's items draw with (made from the model's materials).
    void SelectFirst();

    // A shader's state now; false when it belongs to no document and was made from no material.
    // A shader made from a material joins the document when first asked for.
    bool StateOf(DShader *shader, DShaderState &state);
    bool StateOf(DShaderState &state) { return StateOf(shader, state); }
    // Changes the edited shader from its state now to `after` as one undoable step named
    // `what`, then makes `layerAfter` the edited layer (-1: the same, as far as it still
    // exists). A choice that leaves everything as it was is no step, and is still true.
    bool Commit(const DShaderState &after, const char *what, int layerAfter = -1);
    bool Undo();
    bool Redo();
    // Saves the document; a failure is logged and keeps the edits.
    bool Save();
    // Why the last Save or SaveAs failed ("models/edit.shd is read-only"), or "".
    const std::string &SaveError() const { return saveError; }
    // Saves the document under a new name (see ShaderDocument::SaveAs), which it then is; the
    // listeners hear of it as of a file opened. A failure is logged and changes nothing.
    bool SaveAs(const char *path);
    // No document and nothing selected any more, before another file is opened in its place or
    // the queue its shaders live in goes. The shaders stay in the queue.
    void Close();
    // Makes the file the document (see ShaderDocument::Load); the edited shader becomes its
    // first, at layer 0. On failure nothing changes and the reason is logged; when no document
    // is open yet the file is kept as the one to open once it reads (File).
    bool Open(const char *path);
    // Reads the document's file again as one undoable step; the edited shader and layer stay
    // while they exist. False (nothing changed, the reason logged) when it cannot be read.
    bool Reload();
    // Applies the steps of a journal a crash left (see ShaderDocument::Recover), each one
    // undoable step journaled again as it is applied; the edited shader and layer stay while
    // they exist. Answers the number of steps applied; problems names the shaders not found.
    int Recover(const std::vector<JournalStep> &steps, std::string &problems);

    // The folder map words are relative to (the document's, with its separator), or "".
    std::string Folder() const { return document.GetFolder(); }
    // The name of the material a shader was made from, or "" for a shader of the file.
    std::string MaterialName(const DShader *shader) const;
    // A layer's texture for a map word: a cube map for the special names, else the picture
    // read with the layer's mipmap and filter settings, relative to Folder().
    DTexture *MapTexture(DShaderLayer &layer, const std::string &map);
    // Says something done on the listeners' status line.
    void Status(const std::string &text);

private:
    EditSession(const EditSession &) = delete;
    EditSession &operator=(const EditSession &) = delete;

    // Keeps the edited layer within the edited shader's layers.
    void KeepLayer(int wanted);
    void Changed();
    // Tells the journal of the document's step just made.
    void Journal(const char *what, bool newText = false);
    // The map word of a material's texture as seen from the document's folder.
    std::string MaterialMap(DTexture *texture) const;
    void ReportRefused(const std::string &path, const std::string &error);
    void WarnUnusedShaders() const;

    ShaderDocument document;
    DShaderRender *queue;
    SessionHost *host;
    SessionHost quietHost;
    SessionJournal *journal = nullptr;
    std::vector<SessionListener *> listeners;
    DShader *shader;
    int layer;
    std::string refusedPath; // a file refused while no document was open
    std::string saveError;
};

#endif
