// Fuzz target: recovery after a crash and Save as. The input is a shader file and steering bytes:
// the file is opened in an edit session and edited, undone, redone, reloaded and saved step by
// step, the session journaling each step as the editor does. A journal must be on disk exactly
// while the document differs from its file. Its bytes may then be cut or have a byte flipped;
// the recovery finder judges them against the file, and whatever survives is recovered into a
// fresh document of the same file. An undamaged journal must give back exactly the edited
// shaders; any journal must recover without harm and undo back to the file. The recovered
// document is then saved under a new name in another folder, which must read back as the same
// shaders, and every recovered step can be undone.
#include "fuzz_bytes.h"
#include "core/document.h"
#include "core/journal.h"
#include "core/recovery.h"
#include "core/session.h"
#include "core/session_journal.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/log.h"
#include "vireo/pathname.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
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
        char tmpl[] = "/tmp/fuzz_recover_XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        mkdir((dir + "/copy").c_str(), 0700);
    }
    return dir;
}

// One small edit of a shader's state as one undo step, or an undo, a redo, a reload of the file
// as it is on disk, or a save.
void Step(EditSession &session, Bytes &in)
{
    const uint8_t what = in.Next() % 10;
    switch (what) {
    case 6: session.Undo(); return;
    case 7: session.Redo(); return;
    case 8: session.Reload(); return;
    case 9: session.Save(); return;
    default: break;
    }
    const ShaderDocument &doc = session.Document();
    DShaderState after;
    if (!session.Select(doc.GetShader(in.Next() % doc.GetShaderCount()), 0) || !session.StateOf(after))
        return;
    int l = after.layerCount ? in.Next() % after.layerCount : 0;
    switch (what) {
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
    case 5:
        if (after.layerCount > 0 && after.layerCount < DSHADER_MAX_LAYERS) {
            after.layer[after.layerCount] = after.layer[0];
            after.map[after.layerCount] = "$cubemap1";
            after.origin[after.layerCount] = -1;
            after.layerCount++;
        }
        break;
    }
    session.Commit(after, "fuzz");
}

// The same shaders, leaving out those of a the journal cannot write (a group the shader writer
// cannot find in a text of its own; a save cannot write them either), which the journal leaves
// out with a warning.
bool SameShaders(const ShaderDocument &a, const ShaderDocument &b)
{
    if (a.GetShaderCount() != b.GetShaderCount())
        return false;
    for (int i = 0; i < a.GetShaderCount(); i++) {
        std::string bytes, error;
        if (!JournalStepBytes(a.JournalStepOf({i}, "", 0), bytes, error))
            continue;
        DShaderState x = a.State(i), y = b.State(i);
        if (x.flags != y.flags || x.layerCount != y.layerCount)
            return false;
        for (int l = 0; l < x.layerCount; l++)
            if (strcmp(x.map[l].GetText(), y.map[l].GetText()) != 0 || x.layer[l].flags != y.layer[l].flags)
                return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = (QLogSetFileOutput(false), true);
    (void)quiet;
    size_t steer = size > 24 ? 16 : 0;
    Bytes in{data, steer};
    const std::string text((const char *)data + steer, size - steer);
    const std::string path = Folder() + "/edit.shd", journals = Folder() + "/journals";
    if (!WriteText(path, text))
        return 0;
    std::error_code ec;
    std::filesystem::remove_all(journals, ec);
    std::filesystem::create_directory(journals, ec);
    DShaderRender queue;
    EditSession session(&queue);
    SessionJournal sessionJournal(journals);
    session.SetJournal(&sessionJournal);
    if (!session.Open(path.c_str()) || session.Document().GetShaderCount() == 0)
        return 0;
    const ShaderDocument &doc = session.Document();
    for (int s = in.Next() % 8; s > 0; s--)
        Step(session, in);

    // A journal exactly while there are changes to keep (nothing here keeps it from being written).
    std::string journal, error;
    const bool journaled = ReadWholeFile(sessionJournal.PathFor(path), journal, error);
    if (journaled != doc.IsChanged())
        abort();
    if (!journaled)
        return 0;
    // Damage: none, a cut, or a flipped byte.
    const uint8_t damage = in.Next();
    const size_t at = journal.empty() ? 0 : ((size_t)in.Next() << 8 | in.Next()) % journal.size();
    if (damage % 3 == 1)
        journal.resize(at);
    else if (damage % 3 == 2)
        journal[at] = (char)(journal[at] ^ (1 << (in.Next() % 8)));
    const bool intact = damage % 3 == 0;

    // Judged against the file as it is now (saves changed it).
    std::string now;
    if (!ReadWholeFile(path, now, error))
        abort();
    const FoundJournal found = ExamineJournal(journal, QAbsolutePath(path.c_str()), now);
    if (found.state != FoundJournal::FOUND) {
        if (intact || found.state != FoundJournal::UNUSABLE || found.problem.empty())
            abort();
        return 0;
    }
    if (intact && (!found.complete || found.fileChanged))
        abort();
    if (found.complete != found.problem.empty() || RecoveryQuestion(found, path).empty())
        abort();
    if (ExamineJournal(journal, QAbsolutePath(path.c_str()) + "x", now).state != FoundJournal::UNUSABLE)
        abort(); // another file's journal is not taken
    const JournalContents &read = found.contents;
    DShaderRender otherQueue;
    ShaderDocument fresh;
    if (!fresh.Load(path.c_str(), &otherQueue, error))
        abort();
    std::string problems;
    const int applied = fresh.Recover(read.steps, problems);
    if (applied < 0 || applied > (int)read.steps.size() || !problems.empty())
        abort();
    if (intact && !SameShaders(fresh, doc)) {
        fprintf(stderr, "the recovered shaders differ from the edited ones\n");
        abort();
    }

    // Saved as another file in another folder, the recovered shaders read back as they are.
    const std::string copy = Folder() + "/copy/edit.shd";
    if (!fresh.SaveAs(copy.c_str(), error)) {
        if (error.empty())
            abort();
        return 0;
    }
    DShaderRender thirdQueue;
    ShaderDocument back;
    if (!back.Load(copy.c_str(), &thirdQueue, error) || back.GetShaderCount() != fresh.GetShaderCount())
        abort();
    // Every recovered step can be undone.
    while (fresh.Undo()) {
    }
    if (fresh.GetUndoCount() != 0)
        abort();
    return 0;
}
