// The choices about the document as a whole: the recent files chooser, and a picture given for
// a layer (dropped on its thumbnail).
#include <gtest/gtest.h>

#include "core/chooser.h"
#include "core/document_choices.h"
#include "core/layer_ops.h"
#include "core/operations.h"
#include "session_fixture.h"

#include <string>
#include <vector>

namespace {

// Shows nothing: keeps what the question offered and answers with one entry, or cancels (-1).
struct RecordingChooser : Chooser
{
    int answer = 0;
    std::vector<std::string> labels;
    std::vector<bool> dim;
    int preselected = -1;
    bool Choose(const char *, const char *, int count, ChooserColumn **columns) override
    {
        EXPECT_EQ(count, 1);
        labels.clear();
        dim.clear();
        for (int e = 0; e < columns[0]->count; e++) {
            labels.push_back(columns[0]->labels[e]);
            dim.push_back(columns[0]->dim[e]);
        }
        preselected = columns[0]->preselected;
        columns[0]->chosen = answer;
        return answer >= 0;
    }
    bool ChooseFile(const char *, const char *, const char *, std::string &) override { return false; }
};

} // namespace

// Each recent file by its name and folder, the gone ones greyed; the most recent one still there
// is preselected; the chosen entry's path comes back, a gone one too (the caller says it is gone).
TEST(RecentFilesChooser, ListsNamesWithFoldersAndGreysTheGone)
{
    const std::vector<std::string> files = {"/mods/old/models/car.kmf", "", "/mods/new/models/edit.shd",
                                            "/mods/new/models/car.kmf"};
    auto exists = [](const std::string &p) { return p.find("/old/") == std::string::npos; };
    RecordingChooser chooser;
    chooser.answer = 0;
    std::string path;
    ASSERT_TRUE(ChooseRecentFile(chooser, files, exists, path));
    EXPECT_EQ(chooser.labels, (std::vector<std::string>{"car.kmf   /mods/old/models", "edit.shd   /mods/new/models",
                                                         "car.kmf   /mods/new/models"}));
    EXPECT_EQ(chooser.dim, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(chooser.preselected, 1);
    EXPECT_EQ(path, "/mods/old/models/car.kmf");
    chooser.answer = 2;
    ASSERT_TRUE(ChooseRecentFile(chooser, files, exists, path));
    EXPECT_EQ(path, "/mods/new/models/car.kmf");
    chooser.answer = -1;
    EXPECT_FALSE(ChooseRecentFile(chooser, files, exists, path));
    EXPECT_FALSE(ChooseRecentFile(chooser, {}, exists, path));
}

TEST(DroppedPictures, PicturesByTheirExtension)
{
    for (const char *yes : {"a.tga", "/x/B.JPG", "c.jpeg", "d.png", "e.bmp", "f.psd", "g.rgb", "h.mip"})
        EXPECT_TRUE(IsPictureFile(yes)) << yes;
    for (const char *no : {"car.kmf", "edit.shd", "x.png.txt", "png", "", "/a.tga/car.obj"})
        EXPECT_FALSE(IsPictureFile(no)) << no;
}

using DroppedPicture = SessionTest;

// A picture given for a layer makes it the edited layer and its map, named from the shader
// file's folder, in one undoable step; a layer the shader lacks changes nothing.
TEST_F(DroppedPicture, BecomesTheLayersMapInOneStep)
{
    ASSERT_TRUE(testfs::MakeDir("images"));
    ASSERT_TRUE(session.Select(Body(), 0));
    EXPECT_FALSE(SetLayerMap(session, 7, dir + "/images/$cubemap1"));
    EXPECT_FALSE(session.Document().CanUndo());
    EXPECT_EQ(session.GetLayer(), 0);
    ASSERT_TRUE(SetLayerMap(session, 1, dir + "/images/$cubemap1"));
    EXPECT_EQ(session.GetLayer(), 1);
    EXPECT_EQ(MapOf(Now(Body()), 1), "../images/$cubemap1");
    EXPECT_EQ(session.Document().GetUndoCount(), 1);
    ASSERT_TRUE(session.Undo());
    EXPECT_EQ(MapOf(Now(Body()), 1), "$cubemap1");
}
