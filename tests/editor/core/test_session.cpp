// The edit session: the selection stays a layer the edited shader has through selecting, edits,
// undo, redo and reloading; listeners hear of each change once; a file the loader refuses is
// kept to be opened once it reads.
#include "session_fixture.h"

#include "core/layer_ops.h"

#include "vireo/log.h"

#include <gtest/gtest.h>

namespace {

using SessionState = SessionTest;

TEST_F(SessionState, SelectChecksTheRange)
{
    EXPECT_EQ(session.GetShader(), Body()) << "a document opens at its first shader";
    struct
    {
        DShader *shader;
        int layer;
        bool taken;
    } cases[] = {
        {Body(), 2, true},  {Body(), 3, false}, {Body(), -1, false}, {Tyre(), 0, true},
        {Tyre(), 1, false}, {nullptr, 0, true}, {nullptr, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.shader ? c.shader->GetName() : "none") + " layer " + std::to_string(c.layer));
        ASSERT_TRUE(session.Select(Body(), 1));
        told = CountingListener();
        EXPECT_EQ(session.Select(c.shader, c.layer), c.taken);
        EXPECT_EQ(session.GetShader(), c.taken ? c.shader : Body());
        EXPECT_EQ(session.GetLayer(), c.taken ? c.layer : 1);
        EXPECT_EQ(told.changes, c.taken ? 1 : 0) << "told once, and only of a change";
        if (c.taken && c.shader) {
            EXPECT_NE(c.shader->GetStats(), nullptr) << "the stats are ready to draw";
        }
    }
    ASSERT_TRUE(session.Select(nullptr, 0));
    EXPECT_EQ(session.EditedLayer(), nullptr);
}

// Deleting layers under the edited one, undoing and redoing: the edited layer is always one the
// shader has, and the listeners hear each step once with the changed mark already right.
TEST_F(SessionState, EditsUndoAndRedoKeepTheLayerInRange)
{
    ASSERT_TRUE(session.Select(Body(), 2));
    bool changedMark = false;
    struct Mark : SessionListener
    {
        explicit Mark(bool &m) : mark(m) {}
        void SessionChanged(const EditSession &s) override { mark = s.Document().IsChanged(); }
        bool &mark;
    } mark(changedMark);
    session.AddListener(&mark);

    DShaderState after = Now(Body());
    after.layerCount = 1;
    told = CountingListener();
    ASSERT_TRUE(session.Commit(after, "Cut"));
    EXPECT_EQ(told.changes, 1);
    EXPECT_TRUE(changedMark);
    EXPECT_EQ(Body()->layerCount, 1);
    EXPECT_EQ(session.GetLayer(), 0);

    // Nothing changed: no step, nobody told.
    told = CountingListener();
    const int steps = session.Document().GetUndoCount();
    EXPECT_TRUE(session.Commit(Now(Body()), "Same"));
    EXPECT_EQ(session.Document().GetUndoCount(), steps);
    EXPECT_EQ(told.changes, 0);

    ASSERT_TRUE(session.Undo());
    EXPECT_FALSE(changedMark);
    EXPECT_EQ(Body()->layerCount, 3);
    ASSERT_TRUE(session.SelectLayer(2));
    ASSERT_TRUE(session.Redo());
    EXPECT_EQ(session.GetLayer(), 0) << "the redone cut took layer 2 away";
    EXPECT_NE(session.EditedLayer(), nullptr);

    // A commit names the layer edited afterwards.
    after = Now(Body());
    CopyLayer(after, 0, 1);
    after.layerCount = 2;
    ASSERT_TRUE(session.Commit(after, "Add layer", 1));
    EXPECT_EQ(session.GetLayer(), 1);
    session.RemoveListener(&mark);
}

// Save writes the document and says so; the edits of a shader outside the document are refused.
TEST_F(SessionState, SaveAndShadersOutsideTheDocument)
{
    DShaderState after = Now(Body());
    after.flags &= ~(uint32_t)DSHADER_FOG;
    ASSERT_TRUE(session.Commit(after, "Fog"));
    ASSERT_TRUE(session.Save());
    EXPECT_EQ(told.status, std::string("Saved ") + PATH);
    EXPECT_FALSE(session.Document().IsChanged());
    EXPECT_EQ(testfs::ReadFile(PATH).find("fog=1"), std::string::npos);

    DShader stray;
    DShaderState state;
    EXPECT_FALSE(session.StateOf(&stray, state));
    ASSERT_TRUE(session.Select(&stray, 0));
    QLogHold quiet;
    EXPECT_FALSE(session.Commit(after, "Fog")) << "a shader of no file and no material";
}

// Save as makes the new file the document, with the edit in it and the old file as it was; a
// name that cannot be written changes nothing and says why; Close leaves no document.
TEST_F(SessionState, SaveAsAndClose)
{
    struct Opened : SessionListener
    {
        void SessionChanged(const EditSession &) override {}
        void SessionOpened(const char *path) override { opened = path; }
        std::string opened;
    } opened;
    session.AddListener(&opened);
    DShaderState after = Now(Body());
    after.flags &= ~(uint32_t)DSHADER_FOG;
    ASSERT_TRUE(session.Commit(after, "Fog"));
    const std::string before = testfs::ReadFile(PATH);
    {
        QLogHold quiet;
        EXPECT_FALSE(session.SaveAs("no/such/folder/edit.shd"));
    }
    EXPECT_FALSE(session.SaveError().empty());
    EXPECT_STREQ(session.File(), PATH);
    ASSERT_TRUE(testfs::MakeDir("other"));
    ASSERT_TRUE(session.SaveAs("other/copy.shd"));
    EXPECT_TRUE(session.SaveError().empty());
    EXPECT_STREQ(session.File(), "other/copy.shd");
    EXPECT_EQ(opened.opened, "other/copy.shd");
    EXPECT_FALSE(session.Document().IsChanged());
    EXPECT_EQ(testfs::ReadFile("other/copy.shd").find("fog=1"), std::string::npos);
    EXPECT_EQ(testfs::ReadFile(PATH), before);

    const int changes = told.changes;
    session.Close();
    EXPECT_STREQ(session.File(), "");
    EXPECT_EQ(session.GetShader(), nullptr);
    EXPECT_EQ(session.Document().GetShaderCount(), 0);
    EXPECT_GT(told.changes, changes);
    EXPECT_FALSE(session.Save());
    session.RemoveListener(&opened);
}

// Reading the file again keeps the selection while it exists and is one undoable step.
TEST_F(SessionState, ReloadKeepsTheSelection)
{
    ASSERT_TRUE(session.Select(Body(), 2));
    std::string text = SESSION_SHADERS;
    const size_t layer2 = text.find("  layer2");
    text.erase(layer2, text.find("}\n", layer2) + 2 - layer2);
    ASSERT_TRUE(testfs::WriteFile(PATH, text));
    ASSERT_TRUE(session.Reload());
    EXPECT_EQ(session.GetShader(), Body());
    EXPECT_EQ(Body()->layerCount, 2);
    EXPECT_EQ(session.GetLayer(), 1);
    EXPECT_EQ(told.status, std::string("Reloaded ") + PATH);
    ASSERT_TRUE(session.Undo());
    EXPECT_EQ(Body()->layerCount, 3);
}

// A file the loader refuses while no document is open is kept: saving says why nothing is
// saved, and Reload opens it once it reads.
using SessionRefused = TempDirTest;

TEST_F(SessionRefused, RefusedFileIsOpenedOnceItReads)
{
    // The options group left open hides the shader group after it.
    testfs::WriteFile("edit.shd", "options\n{\n  x=1\nshader_body\n{\n  layer0\n  {\n    map=$cubemap0\n  }\n}\n");
    DShaderRender queue;
    EditSession session(&queue);
    struct Host : SessionHost
    {
        void BeginMessagesAbout(const char *file, int line) override
        {
            places += std::string(file) + ":" + std::to_string(line) + " ";
        }
        std::string places;
    } host;
    session.SetHost(&host);
    {
        QLogHold quiet;
        EXPECT_FALSE(session.Open("edit.shd"));
        EXPECT_FALSE(session.Save());
        EXPECT_FALSE(session.Reload());
    }
    EXPECT_STREQ(session.File(), "edit.shd");
    EXPECT_STREQ(session.Document().GetPath(), "");
    EXPECT_NE(host.places.find("edit.shd:1"), std::string::npos) << "the unclosed group's line: " << host.places;
    testfs::WriteFile("edit.shd", "shader_body\n{\n  layer0\n  {\n    map=$cubemap0\n  }\n}\n");
    ASSERT_TRUE(session.Reload());
    EXPECT_STREQ(session.Document().GetPath(), "edit.shd");
    EXPECT_EQ(session.GetShader(), queue.FindShader("body"));
}

} // namespace
