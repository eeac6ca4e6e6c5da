// The list of live native windows every backend shares, on plain records (no display): newest
// first, and a destroyed window's whole subtree is forgotten before its children lose their
// parent, since the window system destroys them with it.
#include "vireo/platform/backend.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<plat::NativeWindow *> g_forgotten;

void Forget(plat::NativeWindow *w)
{
    g_forgotten.push_back(w);
}

std::vector<plat::NativeWindow *> Live()
{
    std::vector<plat::NativeWindow *> out;
    for (plat::NativeWindow *w = plat::FirstLiveWindow(); w; w = w->nextLive)
        out.push_back(w);
    return out;
}

TEST(LiveWindows, RemovingAWindowForgetsItsWholeSubtreeAndOrphansItsChildren)
{
    // top <- child <- grandchild, and a second top-level window beside them.
    plat::NativeWindow top, child, grandchild, other;
    child.parent = &top;
    grandchild.parent = &child;
    for (plat::NativeWindow *w : {&top, &child, &grandchild, &other})
        plat::AddLiveWindow(w);
    EXPECT_EQ(Live(), (std::vector<plat::NativeWindow *>{&other, &grandchild, &child, &top}));
    EXPECT_TRUE(plat::IsBelow(&grandchild, &top));
    EXPECT_FALSE(plat::IsBelow(&top, &grandchild));
    EXPECT_FALSE(plat::IsBelow(&other, &top));

    // The grandchild is forgotten too, though its own parent is not the one destroyed.
    g_forgotten.clear();
    plat::RemoveLiveWindow(&top, Forget);
    EXPECT_EQ(g_forgotten, (std::vector<plat::NativeWindow *>{&grandchild, &child}));
    EXPECT_EQ(Live(), (std::vector<plat::NativeWindow *>{&other, &grandchild, &child}));
    EXPECT_EQ(child.parent, nullptr);
    EXPECT_EQ(grandchild.parent, &child);

    // Removing the head, a window not in the list and null leave the rest alone.
    g_forgotten.clear();
    plat::RemoveLiveWindow(&other, Forget);
    plat::RemoveLiveWindow(&other, Forget);
    plat::RemoveLiveWindow(nullptr, Forget);
    EXPECT_TRUE(g_forgotten.empty());
    EXPECT_EQ(Live(), (std::vector<plat::NativeWindow *>{&grandchild, &child}));
    plat::RemoveLiveWindow(&child, nullptr);
    plat::RemoveLiveWindow(&grandchild, nullptr);
    EXPECT_EQ(plat::FirstLiveWindow(), nullptr);
}

} // namespace
