// The shader document: one shader file being edited. It holds the file's text as read (or as
// last saved), the shaders made from its "shader_" groups (which live in the render queue), and
// the undo history. Every change of a shader goes through Edit, which applies it, records it for
// undo and marks the document changed; Save writes only what changed back into the text. Reading
// the file again (Reload) is an edit too: its "after" is what the file says now.
//
// How an operation changes a shader, with one call:
//
//     DShaderState before = doc->State(i), after = before;
//     after.layer[l].flags ^= DSL_MIPMAP;          // any field of the shader or its layers
//     doc->Edit(i, before, after, "Mipmap");
//
// Layer structure works the same way on the layer arrays of the state: to delete layer l move
// layer[], map[] and origin[] of the layers after it down by one and decrease layerCount; to
// move a layer swap those three entries with its neighbour's; to add one put a DShaderLayer
// (with the loader's defaults: texEnv GL_MODULATE, blending on with GL_SRC_ALPHA and
// GL_ONE_MINUS_SRC_ALPHA past layer 0, minFilter GL_LINEAR_MIPMAP_LINEAR and magFilter GL_LINEAR)
// and its map word at the new place with origin -1. A changed map word loads its texture.
// Fields the file cannot say are not kept apart: the alpha reference is saved in 1/255 steps,
// the combine fields only with the combiner, "always" tests without a reference.
#ifndef LACQUER_DOCUMENT_H
#define LACQUER_DOCUMENT_H

#include "journal.h"
#include "render/shaderwriter.h"

#include <string>
#include <vector>

class DShader;
class DShaderDiagnostics;
class DShaderRender;

// One shader's change within an edit: its state before (kept for undo) and the state wanted.
struct ShaderEdit
{
    int shader;
    DShaderState before, after;
};

class ShaderDocument
{
public:
    static const int MAX_UNDO = 4096; // steps kept; older ones are dropped

    ShaderDocument();

    // Reads the file and makes a shader of each "shader_" group. A queued shader of the same
    // name takes the new fields in place (whoever points at it sees the new shader); the others
    // are added to the queue. False (nothing changed, error says why) when the file cannot be
    // read or holds no "shader_" group. The loader's findings about the file (with its lines) go
    // to the diagnostics sink, without one to the log.
    bool Load(const char *path, DShaderRender *queue, std::string &error, DShaderDiagnostics *diagnostics = nullptr);
    // Reads the document's file again (changed on disk): every shader takes what the file says
    // now, as one undoable edit named "Reload" (none when nothing differs), and the file's text
    // becomes the one saves patch. Undoing it gives back the shaders as they were, marked changed
    // against the file, so a save then writes them into the new text. Groups new in the file
    // join the document; a shader whose group is gone stays as one the file does not hold (saved
    // as a new group if an undo brings its edits back). False (nothing changed) as for Load; the
    // findings go where Load's go.
    bool Reload(DShaderRender *queue, std::string &error, DShaderDiagnostics *diagnostics = nullptr);

    const char *GetPath() const { return path.c_str(); }
    // The file's folder with its trailing separator ("" for a file in the current directory):
    // map words are relative to it.
    const char *GetFolder() const { return dir.c_str(); }
    int GetShaderCount() const { return (int)shaders.size(); }
    DShader *GetShader(int i) const;
    // The index of a shader of this document, or -1.
    int IndexOf(const DShader *shader) const;

    // Takes a shader the file does not hold (one made from a material) into the document as the
    // group `group`, unchanged; it is written, as a new group at the end of the file, once it
    // has been edited. `maps` are its layers' map words. Answers its index (the old one when it
    // is in the document already).
    int Adopt(DShader *shader, const char *group, const QString *maps);

    // The shader's state now: its fields (textures included), map words and layer identities.
    DShaderState State(int i) const;
    // The one way to change a shader: before is its state now (kept for undo), after the state
    // wanted. A layer with origin -1 is a new one. False when i is no shader of the document.
    bool Edit(int i, const DShaderState &before, const DShaderState &after, const char *what);
    // Several shaders changed as one undo step. False (nothing changed) when a change names no
    // shader of the document or the list is empty.
    bool Edit(const std::vector<ShaderEdit> &changes, const char *what);

    bool Undo();
    bool Redo();
    bool CanUndo() const { return undoAt > 0; }
    bool CanRedo() const { return undoAt < (int)history.size(); }
    int GetUndoCount() const { return undoAt; }

    // True while a shader differs from what the file says.
    bool IsChanged() const;
    // Whether shader i differs from what the file says (false for no shader of the document).
    // Each is a comparison of every field as text: IsChanged on a file of many shaders costs
    // milliseconds, one shader microseconds.
    bool ShaderChanged(int i) const;
    // The shaders that differ from what the file says (their indexes).
    std::vector<int> ChangedShaders() const;

    // Writes the changes into the file: the new text goes to a temporary file beside it, which
    // replaces the file once written and synced; the previous file is kept as "NAME.bak". On
    // failure the file, the .bak and the edits stay, and error says why.
    bool Save(std::string &error);
    // Writes the document under a new name, as Save would write it, with every relative map
    // word rewritten so that from the new file's folder it names the same picture (absolute,
    // with a warning, where no relative path exists). The document then is the new file, its
    // undo history kept (with the rewritten words). On failure nothing changes and error says why.
    bool SaveAs(const char *newPath, std::string &error);

    // The text as read or last saved.
    const std::string &GetText() const { return text; }

    // The shaders the last edit, undo, redo or reload changed (their indexes), for the journal.
    const std::vector<int> &LastChanged() const { return lastChanged; }
    // A step of the journal: the given shaders as they are now, each with its group and the file
    // layer each of its layers came from.
    JournalStep JournalStepOf(const std::vector<int> &changed, const char *what, int64_t time) const;
    // Applies the steps of a journal read back after a crash, each as one undoable edit named as
    // it was. A step's shaders are found by their group (letter case aside) and its layers by the
    // file layer they came from; pictures are read for map words the document does not show yet.
    // A group the document does not hold is skipped and named in `problems`. Answers the number
    // of steps applied.
    int Recover(const std::vector<JournalStep> &steps, std::string &problems);

private:
    struct Shader
    {
        std::string group;  // "shader_<name>"
        DShader *shader;    // in the render queue
        DShaderState saved; // as the file says; origins are layer ids
        DShaderState now;
        int fileIds[DSHADER_MAX_LAYERS]; // the layer id in each layer group of the file
        bool inFile = true;              // false for an adopted shader until it is first saved
    };
    struct Step
    {
        std::vector<ShaderEdit> changes;
        std::string what;
    };
    // A "shader_" group of a file as the loader makes it: the shader (not queued yet) and its
    // state with origins 0..layerCount-1 and the shader's textures.
    struct Parsed
    {
        std::string group;
        DShader *shader;
        DShaderState state;
    };

    // A text the file held (as read or saved) with the states of the shaders it says: saving
    // those states again writes that text, so undoing back to it gives the same bytes even where
    // the patched text would say the same another way.
    struct Snapshot
    {
        std::string text;
        std::vector<DShaderState> states;
    };

    std::string path, dir, text;
    std::vector<Shader> shaders;
    std::vector<Snapshot> snapshots;
    std::vector<Step> history;
    int undoAt;
    int nextId;
    std::vector<int> lastChanged;

    // Reads the file's text and its "shader_" groups (each once, in file order).
    bool Parse(const char *file, const std::string &folder, std::string &newText, std::vector<Parsed> &out,
               std::string &error, DShaderDiagnostics *diagnostics) const;
    // The parsed shader in the queue: a queued shader of its name takes its fields in place (whoever
    // points at it sees the new shader), otherwise it is added. Null when the queue refuses it.
    static DShader *Place(Parsed &p, DShaderRender *queue);
    // A shader group read from the file as a document shader: saved and current state alike,
    // each layer a new identity, its shader placed in the queue (null when refused).
    Shader FromFile(Parsed &p, DShaderRender *queue);
    void Apply(int i, const DShaderState &state);
    void TakeSnapshot();
    bool SameShaders(const std::vector<DShaderState> &states) const;
    // The state with file group indexes as origins, for the writer.
    DShaderState ForFile(const Shader &s) const;
};

// Writes data to path atomically: a temporary file in the same folder, every write checked,
// fsync, then renamed over path; when path exists its bytes are first kept as path + ".bak" the
// same way. False with the reason in error; path and the .bak are then as they were.
bool WriteFileAtomic(const std::string &path, const std::string &data, std::string &error);
// The whole file's bytes into out; false with the reason in error when it cannot be read.
bool ReadWholeFile(const std::string &path, std::string &out, std::string &error);

#endif
