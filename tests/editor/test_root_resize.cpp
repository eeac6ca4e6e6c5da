// The editor's windows after the root window went through sizes, in the editor's own process on
// a scratch copy of the sample: wherever it went before, each window stands where the layout for
// the final size puts it.
#include <gtest/gtest.h>

#include "app/editor.h"
#include "support/testfs.h"
#include "view/layout.h"
#include "ui/panels.h"
#include "core/settings.h"

#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/widgets.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Str(const QRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

} // namespace

TEST(RootResize, LayoutDependsOnTheFinalSizeOnly)
{
    testfs::TempDir scratch("lacquer_resize_");
    const std::string dir = scratch.Path();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(system(("cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'").c_str()), 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    QApp *app = EditorStart();
    ASSERT_NE(app, nullptr);
    QShell *root = app->GetShell();
    ASSERT_NE(root, nullptr);
    const QRect startRoot = editor.settings.RootRect(), startView = app->GetView()->Rect();

    // Shrunk and enlarged again, maximised and restored, and several steps in between.
    const std::vector<std::vector<std::pair<int, int>>> sequences = {
        {{1000, 500}, {1000, 800}},
        {{1366, 740}, {1000, 800}},
        {{700, 450}, {1300, 1000}, {1000, 500}},
        {{1000, 500}, {1000, 800}, {1000, 500}},
    };
    for (const auto &sizes : sequences) {
        for (const auto &s : sizes) {
            root->Size(s.first, s.second);
            EditorFollowRootSize();
            app->Pump();
        }
        const int w = sizes.back().first, h = sizes.back().second;
        SCOPED_TRACE("ending at " + std::to_string(w) + " x " + std::to_string(h));
        const EditorLayout l = EditorLayoutForRootSize(startRoot, startView, w, h);
        EXPECT_EQ(Str(app->GetView()->Rect()), Str(l.view));
        EXPECT_EQ(Str(editor.settings.ViewRect()), Str(l.view));
        for (int j = 0; j < PANEL_OPERATIONS; j++)
            EXPECT_EQ(Str(editor.panels->GetOperationButton(j)->Rect()), Str(l.operations[j])) << "operation " << j;
        EXPECT_EQ(editor.titleBar->GetWidth(), w - 4);
        EXPECT_EQ(editor.titleBar->GetCloseButton()->GetX() + 18, w - 2);
    }
}
