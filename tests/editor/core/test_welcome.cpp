// The text the view shows when nothing is open.
#include "core/welcome.h"

#include <gtest/gtest.h>

namespace {

TEST(Welcome, SaysHowToOpenAndListsTheRecentFiles)
{
    auto none = WelcomeText({}, [](const std::string &) { return true; });
    ASSERT_EQ(none.size(), 3u);
    EXPECT_EQ(none[0].text, "Open a model or shader file: ctrl+O, drop a file here, or lacquer PATH");
    EXPECT_TRUE(none[2].dim);

    // Each file by its name and its folder; one that is gone is greyed and says so.
    auto lines = WelcomeText({"/home/me/mods/a/models/car.kmf", "/gone/edit.shd", "/top.shd"},
                             [](const std::string &path) { return path != "/gone/edit.shd"; });
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2].text, "Recent files (ctrl+shift+O to choose one):");
    EXPECT_EQ(lines[3].text, "  car.kmf   in /home/me/mods/a/models");
    EXPECT_FALSE(lines[3].dim);
    EXPECT_EQ(lines[4].text, "  edit.shd   in /gone   (no longer there)");
    EXPECT_TRUE(lines[4].dim);
    EXPECT_EQ(lines[5].text, "  top.shd   in /");
}

} // namespace
