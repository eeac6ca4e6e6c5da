// The shader document: undo and redo with the changed mark, saving that keeps the file's bytes,
// saves that fail for real, loading over the render queue's shaders, and reading the file again
// as one undoable edit.
#include "core/document.h"
#include "core/messages.h"
#include "ui/statusline.h"

#include "render/shader.h"
#include "render/shaderrender.h"
#include "vireo/log.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testfs.h"

namespace {

// Maps are cube maps: no picture is read and no GL texture is made.
const char FILE_TEXT[] = "; two shaders\n"
                         "shader_a\n"
                         "{\n"
                         "\tcull=back\n"
                         "\tlayer0\n"
                         "\t{\n"
                         "\t\tmap=$cubemap0\n"
                         "\t}\n"
                         "\tlayer1\n"
                         "\t{\n"
                         "\t\tmap=$cubemap1\n"
                         "\t\tblendfunc=add\n"
                         "\t}\n"
                         "}\n"
                         "shader_b\n"
                         "{\n"
                         "\tlayer0\n"
                         "\t{\n"
                         "\t\tmap=$cubemap0\n"
                         "\t}\n"
                         "}\n";

using testfs::ReadFile;
using testfs::WriteFile;

class DocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = scratch.Path();
        ASSERT_FALSE(dir.empty());
        path = dir + "/edit.shd";
        WriteFile(path, FILE_TEXT);
        std::string error;
        ASSERT_TRUE(doc.Load(path.c_str(), &queue, error)) << error;
    }

    // Changes the culling of shader 0 to the given bits.
    void Cull(uint32_t bits)
    {
        DShaderState before = doc.State(0), after = before;
        after.flags = (after.flags & ~(uint32_t)(DSHADER_CULL_BACK | DSHADER_CULL_FRONT)) | bits;
        ASSERT_TRUE(doc.Edit(0, before, after, "Culling"));
    }
    uint32_t CullOf() const { return doc.GetShader(0)->flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT); }

    testfs::TempDir scratch{"lacquer_doc_"};
    std::string dir, path;
    DShaderRender queue;
    ShaderDocument doc;
};

// A value the loader reads as something else is told with the file and its line: the editor's
// sink puts it into the message list at that place and into the log with the place in front.
TEST_F(DocumentTest, ValueWarningsNameTheFileAndLine)
{
    WriteFile(path, "shader_a\n{\n  layer0\n  {\n    map=$cubemap0\n    texgen_s=sphere\n    depthwrite=yes\n  }\n}\n");
    EditorMessages().Clear();
    StartStatusLine();
    MessageDiagnostics findings;
    std::string error;
    testing::internal::CaptureStderr();
    bool loaded = doc.Load(path.c_str(), &queue, error, &findings);
    const std::string log = testing::internal::GetCapturedStderr();
    QLogSetListener(nullptr);
    ASSERT_TRUE(loaded) << error;
    // The only other message: the cube map, which needs a renderer, on the map's line.
    const MessageList &list = EditorMessages();
    ASSERT_EQ(list.GetCount(), 2) << log;
    const EditorMessage &cube = list.Get(0), &value = list.Get(1);
    EXPECT_EQ(cube.line, 5) << cube.text;
    EXPECT_NE(cube.text.find("could not resolve $cubemap0"), std::string::npos) << cube.text;
    EXPECT_EQ(value.file, path);
    EXPECT_EQ(value.line, 6);
    EXPECT_EQ(value.level, MESSAGE_WARNING);
    EXPECT_EQ(value.text.rfind(path + ":6: Shader ", 0), 0u) << value.text;
    EXPECT_NE(value.text.find("/a: layer0.texgen_s=sphere: unknown word 'sphere'"), std::string::npos) << value.text;
    EXPECT_EQ(MessageWithPlace(value), value.text) << "the place is said once";
    EXPECT_NE(log.find("Warning: " + value.text), std::string::npos) << log;
    EXPECT_TRUE(doc.GetShader(0)->layer[0].flags & DSL_DEPTH_WRITE);
}

TEST_F(DocumentTest, UndoRedoAndTheChangedMark)
{
    ASSERT_EQ(doc.GetShaderCount(), 2);
    EXPECT_EQ(queue.GetShaderCount(), 2);
    EXPECT_FALSE(doc.IsChanged());
    Cull(DSHADER_CULL_FRONT);
    Cull(0);
    EXPECT_TRUE(doc.IsChanged());
    EXPECT_EQ(CullOf(), 0u);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(CullOf(), (uint32_t)DSHADER_CULL_FRONT);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(CullOf(), 0u);
    EXPECT_FALSE(doc.Redo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.IsChanged()) << "back to the file's state";
    ASSERT_TRUE(doc.Redo());
    // A new edit after an undo drops the redo steps.
    Cull(DSHADER_CULL_BACK);
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_FALSE(doc.IsChanged()) << "the same state as the file";

    // Saved, an undo makes the document changed again and a redo unchanged.
    Cull(0);
    std::string error;
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_FALSE(doc.IsChanged());
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.IsChanged());
    ASSERT_TRUE(doc.Redo());
    EXPECT_FALSE(doc.IsChanged());

    // At least a thousand steps back.
    for (int i = 0; i < 1200; i++)
        Cull(i % 2 ? DSHADER_CULL_FRONT : DSHADER_CULL_BACK);
    int steps = 0;
    while (doc.Undo())
        steps++;
    EXPECT_GE(steps, 1000);
}

TEST_F(DocumentTest, SavingKeepsTheBytes)
{
    std::string error;
    // Without edits: the same bytes, and the previous file as the .bak.
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(ReadFile(path), FILE_TEXT);
    EXPECT_EQ(ReadFile(path + ".bak"), FILE_TEXT);

    // One edit changes one line; its undo saved gives the original bytes back.
    Cull(DSHADER_CULL_FRONT);
    ASSERT_TRUE(doc.Save(error)) << error;
    std::string edited = FILE_TEXT;
    edited.replace(edited.find("cull=back"), 9, "cull=front");
    EXPECT_EQ(ReadFile(path), edited);
    EXPECT_EQ(ReadFile(path + ".bak"), FILE_TEXT);
    // An edit that reads the same another way, undone, saved: the original again.
    DShaderState before = doc.State(0), after = before;
    after.layer[1].flags &= ~(uint32_t)DSL_BLEND;
    after.layer[1].blendSrc = after.layer[1].blendDst = GL_ONE;
    ASSERT_TRUE(doc.Edit(0, before, after, "No blend func"));
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_NE(ReadFile(path).find("blendfunc=none"), std::string::npos);
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(ReadFile(path), FILE_TEXT);

    // A layer moved and a layer removed, saved and read again.
    before = doc.State(0);
    after = before;
    std::swap(after.layer[0], after.layer[1]);
    std::swap(after.map[0], after.map[1]);
    std::swap(after.origin[0], after.origin[1]);
    ASSERT_TRUE(doc.Edit(0, before, after, "Layer up"));
    ASSERT_TRUE(doc.Save(error)) << error;
    DShaderState back;
    ASSERT_TRUE(DReadShaderState(ReadFile(path), "shader_a", back));
    EXPECT_STREQ(back.map[0].GetText(), "$cubemap1");
    EXPECT_TRUE(back.SameAs(after));
    before = doc.State(0);
    after = before;
    after.layerCount = 1;
    ASSERT_TRUE(doc.Edit(0, before, after, "Delete layer"));
    ASSERT_TRUE(doc.Save(error)) << error;
    ASSERT_TRUE(DReadShaderState(ReadFile(path), "shader_a", back));
    EXPECT_EQ(back.layerCount, 1);
    // Undone across the saves: the layers come back as they were.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(ReadFile(path), FILE_TEXT);
}

// A save that really fails (a file size limit holds for root too) keeps the file, the .bak and
// the edits. Run in a child, whose limit ends with it.
TEST_F(DocumentTest, FailedSaveKeepsEverything)
{
    std::string error;
    ASSERT_TRUE(doc.Save(error)) << error; // a .bak to keep
    WriteFile(path + ".bak", "old backup\n");
    Cull(DSHADER_CULL_FRONT);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {16, 16};
        setrlimit(RLIMIT_FSIZE, &lim);
        std::string why;
        bool saved = doc.Save(why);
        _exit(!saved && doc.IsChanged() && !why.empty() ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
    EXPECT_EQ(ReadFile(path), FILE_TEXT);
    EXPECT_EQ(ReadFile(path + ".bak"), "old backup\n");
    // No temporary file is left behind.
    EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 2").c_str()), 0);
    EXPECT_TRUE(doc.IsChanged());
}

// A file the user may not replace is refused before anything is written, with the edits kept:
// a file without write permission and a folder that takes no new file (both stop root too).
TEST_F(DocumentTest, ReadOnlyFileIsRefused)
{
    Cull(DSHADER_CULL_FRONT);
    struct
    {
        const char *what;
        std::string target;
        mode_t mode, back;
    } cases[] = {
        {"file 0444", path, 0444, 0644},
        {"folder 0555", dir, 0555, 0700},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chmod(c.target.c_str(), c.mode), 0);
        std::string error;
        EXPECT_FALSE(doc.Save(error));
        EXPECT_EQ(error, path + " is read-only");
        EXPECT_TRUE(doc.IsChanged());
        ASSERT_EQ(chmod(c.target.c_str(), c.back), 0);
        EXPECT_EQ(ReadFile(path), FILE_TEXT);
        // Neither a backup nor a temporary file.
        EXPECT_EQ(system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0);
    }
    std::string error;
    EXPECT_TRUE(doc.Save(error)) << error;
    EXPECT_FALSE(doc.IsChanged());
}

// A save keeps the file's permissions whatever the umask says; a new backup gets the file's
// (it holds the same text), an existing one keeps its own.
TEST_F(DocumentTest, SavesKeepTheFileMode)
{
    const mode_t mask = umask(022);
    auto modeOf = [](const std::string &p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
    };
    for (mode_t mode : {0600, 0644, 0640}) {
        SCOPED_TRACE(mode);
        unlink((path + ".bak").c_str());
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        Cull(CullOf() == DSHADER_CULL_BACK ? DSHADER_CULL_FRONT : DSHADER_CULL_BACK);
        std::string error;
        ASSERT_TRUE(doc.Save(error)) << error;
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(modeOf(path + ".bak"), mode);
    }
    ASSERT_EQ(chmod((path + ".bak").c_str(), 0644), 0);
    Cull(DSHADER_CULL_BACK);
    std::string error;
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_EQ(modeOf(path + ".bak"), 0644u);
    umask(mask);
}

TEST_F(DocumentTest, LoadReplacesQueuedShadersInPlace)
{
    DShader *a = doc.GetShader(0);
    Cull(DSHADER_CULL_FRONT);
    std::string other = dir + "/other.shd";
    WriteFile(other, "shader_a\n{\ncull=none\nlayer0\n{\nmap=$cubemap1\n}\n}\nshader_c\n{\nlayer0\n{\nmap=$cubemap0\n}\n}\n");
    std::string error;
    ASSERT_TRUE(doc.Load(other.c_str(), &queue, error)) << error;
    // The same object, with the new fields; the new shader is added.
    EXPECT_EQ(doc.GetShader(0), a);
    EXPECT_EQ(a->flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT), 0u);
    EXPECT_EQ(a->layerCount, 1);
    EXPECT_EQ(queue.GetShaderCount(), 3);
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_FALSE(doc.CanUndo());

    // Files that can't be read or hold no shader change nothing.
    WriteFile(dir + "/none.shd", "settings\n{\nx=1\n}\n");
    for (std::string bad : {dir + "/missing.shd", dir + "/none.shd", dir})
        EXPECT_FALSE(doc.Load(bad.c_str(), &queue, error)) << bad;
    EXPECT_STREQ(doc.GetPath(), other.c_str());
    EXPECT_EQ(queue.GetShaderCount(), 3);
}

// The file changed on disk while both shaders had edits: shader_a's culling and a comment
// changed, shader_b is gone, shader_c is new.
TEST_F(DocumentTest, ReloadIsOneUndoableEdit)
{
    DShader *a = doc.GetShader(0), *b = doc.GetShader(1);
    Cull(DSHADER_CULL_FRONT);
    DShaderState beforeB = doc.State(1), afterB = beforeB;
    afterB.flags = (afterB.flags & ~(uint32_t)(DSHADER_CULL_BACK | DSHADER_CULL_FRONT)) | DSHADER_CULL_FRONT;
    ASSERT_TRUE(doc.Edit(1, beforeB, afterB, "Culling"));
    const int steps = doc.GetUndoCount();

    std::string disk = FILE_TEXT;
    disk.replace(disk.find("; two shaders"), 13, "; changed elsewhere");
    disk.replace(disk.find("cull=back"), 9, "cull=none");
    disk = disk.substr(0, disk.find("shader_b")) + "shader_c\n{\n\tlayer0\n\t{\n\t\tmap=$cubemap1\n\t}\n}\n";
    WriteFile(path, disk);
    std::string error;
    ASSERT_TRUE(doc.Reload(&queue, error)) << error;
    // The file's state, in the same shader objects, as one step.
    EXPECT_EQ(doc.GetShader(0), a);
    EXPECT_EQ(doc.GetShader(1), b);
    EXPECT_EQ(CullOf(), 0u);
    EXPECT_EQ(b->flags & DSHADER_CULL_FRONT, 0u) << "back to its last state from the file";
    EXPECT_EQ(doc.GetShaderCount(), 3);
    EXPECT_EQ(queue.GetShaderCount(), 3);
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_EQ(doc.GetUndoCount(), steps + 1);
    EXPECT_EQ(doc.GetText(), disk);

    // Undone: both edits are back and the document differs from the file.
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(CullOf(), (uint32_t)DSHADER_CULL_FRONT);
    EXPECT_NE(b->flags & DSHADER_CULL_FRONT, 0u);
    EXPECT_TRUE(doc.IsChanged());
    // Redone and undone again: the same.
    ASSERT_TRUE(doc.Redo());
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_EQ(CullOf(), 0u);
    ASSERT_TRUE(doc.Undo());

    // Saved: the edits go into the new text, keeping what changed elsewhere; the shader the file
    // lost comes back as a group of its own.
    ASSERT_TRUE(doc.Save(error)) << error;
    EXPECT_FALSE(doc.IsChanged());
    std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("; changed elsewhere"), std::string::npos) << saved;
    EXPECT_NE(saved.find("shader_c"), std::string::npos) << saved;
    DShaderState state;
    ASSERT_TRUE(DReadShaderState(saved, "shader_a", state)) << saved;
    EXPECT_EQ(state.flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT), (uint32_t)DSHADER_CULL_FRONT);
    ASSERT_TRUE(DReadShaderState(saved, "shader_b", state)) << saved;
    EXPECT_NE(state.flags & DSHADER_CULL_FRONT, 0u);
    EXPECT_EQ(state.layerCount, 1);

    // Reading the file as saved again changes nothing and adds no step.
    const int now = doc.GetUndoCount();
    ASSERT_TRUE(doc.Reload(&queue, error)) << error;
    EXPECT_EQ(doc.GetUndoCount(), now);
    EXPECT_FALSE(doc.IsChanged());
    // A file that cannot be read changes nothing.
    WriteFile(path, "settings\n{\nx=1\n}\n");
    EXPECT_FALSE(doc.Reload(&queue, error));
    EXPECT_EQ(doc.GetText(), saved);
    EXPECT_EQ(doc.GetUndoCount(), now);
}

// Layers swapped before the file changed: undoing the reload and saving patches the new file's
// layer groups at their places.
TEST_F(DocumentTest, ReloadKeepsLayerPlacesForTheUndoneEdit)
{
    DShaderState before = doc.State(0), after = before;
    std::swap(after.layer[0], after.layer[1]);
    std::swap(after.map[0], after.map[1]);
    std::swap(after.origin[0], after.origin[1]);
    ASSERT_TRUE(doc.Edit(0, before, after, "Layer down"));
    std::string disk = FILE_TEXT;
    disk.replace(disk.find("; two shaders"), 13, "; changed elsewhere");
    WriteFile(path, disk);
    std::string error;
    ASSERT_TRUE(doc.Reload(&queue, error)) << error;
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Save(error)) << error;
    DShaderState state;
    std::string saved = ReadFile(path);
    ASSERT_TRUE(DReadShaderState(saved, "shader_a", state)) << saved;
    EXPECT_NE(saved.find("; changed elsewhere"), std::string::npos) << saved;
    ASSERT_EQ(state.layerCount, 2);
    EXPECT_STREQ(state.map[0].GetText(), "$cubemap1") << saved;
    EXPECT_STREQ(state.map[1].GetText(), "$cubemap0") << saved;
}

// Group names that differ only in case make one shader (the loader lower-cases the name): in
// one file the first group counts, and a file that now spells the group otherwise is the same
// shader, saved under the new spelling.
TEST_F(DocumentTest, GroupsDifferingInCaseAreOneShader)
{
    std::string twice = FILE_TEXT;
    twice += "shader_A\n{\n\tcull=front\n\tlayer0\n\t{\n\t\tmap=$cubemap1\n\t}\n}\n";
    WriteFile(path, twice);
    std::string error;
    ASSERT_TRUE(doc.Load(path.c_str(), &queue, error)) << error;
    EXPECT_EQ(doc.GetShaderCount(), 2);
    EXPECT_EQ(CullOf(), (uint32_t)DSHADER_CULL_BACK);

    DShader *a = doc.GetShader(0);
    Cull(DSHADER_CULL_FRONT);
    std::string renamed = FILE_TEXT;
    renamed.replace(renamed.find("shader_a"), 8, "shader_A");
    WriteFile(path, renamed);
    ASSERT_TRUE(doc.Reload(&queue, error)) << error;
    EXPECT_EQ(doc.GetShaderCount(), 2);
    EXPECT_EQ(doc.GetShader(0), a);
    EXPECT_EQ(CullOf(), (uint32_t)DSHADER_CULL_BACK);
    // The edit undone onto the new text is saved into the group as it is spelt now.
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Save(error)) << error;
    std::string expected = renamed;
    expected.replace(expected.find("cull=back"), 9, "cull=front");
    EXPECT_EQ(ReadFile(path), expected);
}

} // namespace

// Edits journaled step by step, written and read back as a journal, recovered into a fresh
// document of the same file: the same shaders, one undo step per journaled step, and undoing them
// all gives the file's state back. A group the file no longer holds is named, not applied.
TEST_F(DocumentTest, JournaledStepsRecoverIntoAFreshDocument)
{
    std::vector<JournalStep> steps;
    auto journal = [&](const char *what) { steps.push_back(doc.JournalStepOf(doc.LastChanged(), what, 1000)); };
    Cull(DSHADER_CULL_FRONT);
    journal("Culling");
    {
        // Layer 0 of shader a deleted, layer 1 (now 0) gets another map; shader b in the same step.
        std::vector<ShaderEdit> changes;
        DShaderState a = doc.State(0), a2 = a;
        a2.layer[0] = a.layer[1];
        a2.map[0] = a.map[1];
        a2.origin[0] = a.origin[1];
        a2.layerCount = 1;
        a2.map[0] = "$cubemap0";
        DShaderState b = doc.State(1), b2 = b;
        b2.layer[1] = b.layer[0];
        b2.map[1] = "$cubemap1";
        b2.origin[1] = -1;
        b2.layerCount = 2;
        changes.push_back({0, a, a2});
        changes.push_back({1, b, b2});
        ASSERT_TRUE(doc.Edit(changes, "Layers"));
        EXPECT_EQ(doc.LastChanged(), (std::vector<int>{0, 1}));
    }
    journal("Layers");
    ASSERT_TRUE(doc.Undo());
    journal("Undo Layers");
    ASSERT_TRUE(doc.Redo());
    journal("Redo Layers");

    std::string bytes = JournalHeaderBytes(JournalHeader{path, JournalHash(FILE_TEXT), 1000}), error;
    for (const JournalStep &s : steps) {
        std::string one;
        ASSERT_TRUE(JournalStepBytes(s, one, error)) << error;
        bytes += one;
    }
    JournalContents read;
    ASSERT_TRUE(ReadJournal(bytes, read)) << read.problem;
    ASSERT_EQ(read.steps.size(), 4u);

    DShaderRender otherQueue;
    ShaderDocument fresh;
    ASSERT_TRUE(fresh.Load(path.c_str(), &otherQueue, error)) << error;
    std::string problems;
    EXPECT_EQ(fresh.Recover(read.steps, problems), 4);
    EXPECT_EQ(problems, "");
    EXPECT_EQ(fresh.GetUndoCount(), 4);
    EXPECT_TRUE(fresh.IsChanged());
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        DShaderState want = doc.State(i), got = fresh.State(i);
        EXPECT_EQ(got.flags, want.flags);
        ASSERT_EQ(got.layerCount, want.layerCount);
        for (int l = 0; l < got.layerCount; l++) {
            EXPECT_STREQ(got.map[l].GetText(), want.map[l].GetText());
            EXPECT_EQ(got.layer[l].blendSrc, want.layer[l].blendSrc);
        }
    }
    // Saved, the recovered document writes what the edited one writes.
    ASSERT_TRUE(doc.Save(error)) << error;
    const std::string edited = ReadFile(path);
    WriteFile(path, FILE_TEXT);
    ASSERT_TRUE(fresh.Save(error)) << error;
    EXPECT_EQ(ReadFile(path), edited);
    while (fresh.Undo()) {
    }
    ASSERT_TRUE(fresh.Save(error)) << error;
    EXPECT_EQ(ReadFile(path), FILE_TEXT);

    WriteFile(path, "shader_b\n{\n\tlayer0\n\t{\n\t\tmap=$cubemap0\n\t}\n}\n");
    DShaderRender thirdQueue;
    ShaderDocument changedOnDisk;
    ASSERT_TRUE(changedOnDisk.Load(path.c_str(), &thirdQueue, error)) << error;
    problems.clear();
    EXPECT_EQ(changedOnDisk.Recover(read.steps, problems), 3); // the steps that touch shader_b
    EXPECT_EQ(problems, "shader_a is not in the file");
    EXPECT_EQ(changedOnDisk.State(0).layerCount, 2);
}
