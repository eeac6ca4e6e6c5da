// The root window's start-up size and place on screens of several sizes, without a display.
#include <gtest/gtest.h>

#include "view/layout.h"
#include "view/window_fit.h"

#include <string>

namespace {

// The sample's settings: a 1000 x 800 root window holding a 768 x 576 view at (16, 32).
const QRect kRoot(0, 0, 1000, 800), kView(16, 32, 768, 576);
const QRect kNone(0, 0, 0, 0);

std::string Str(const QRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

// Every button of the layout inside the root window, the view keeping the settings' margins.
void ExpectLaidOutInside(const StartWindow &s, const char *label)
{
    const EditorLayout l = EditorLayoutForRootSize(s.root, s.view, s.root.width, s.root.height);
    EXPECT_EQ(Str(l.view), Str(s.view)) << label;
    for (const QRect &r : l.operations)
        EXPECT_LE(r.y + r.height, s.root.height) << label;
    for (const QRect &r : l.shaderButtons)
        EXPECT_LE(r.y + r.height, s.root.height) << label;
    EXPECT_LE(l.operations[0].x + l.operations[0].width, s.root.width) << label;
}

TEST(WindowFit, StartSizeAndPlace)
{
    const QRect laptop(0, 0, 1366, 768), panelTop(0, 24, 1366, 744), big(0, 0, 1280, 1024);
    const struct
    {
        const char *label;
        bool asked;
        QRect remembered;
        const QRect *work;
        QRect root, view;
    } cases[] = {
        // The sample's 800 pixels of height on a laptop: the view loses what the root window must.
        {"sample on a laptop", true, kNone, &laptop, {0, 0, 1000, 728}, {16, 32, 768, 504}},
        {"under a top panel", true, kNone, &panelTop, {0, 24, 1000, 704}, {16, 32, 768, 480}},
        {"sample on a large screen", true, kNone, &big, {0, 0, 1000, 800}, {16, 32, 768, 576}},
        {"no screen", true, kNone, nullptr, {0, 0, 1000, 800}, {16, 32, 768, 576}},
        // Without settings: the largest view of the sample's shape that fits with the panels.
        {"no settings, laptop", false, kNone, &laptop, {0, 0, 1040, 728}, {16, 32, 848, 636}},
        {"no settings, large screen", false, kNone, &big, {0, 0, 1264, 896}, {16, 32, 1072, 804}},
        {"no settings, no screen", false, kNone, nullptr, {0, 0, 960, 668}, {16, 32, 768, 576}},
        // The user's last size and place, when the settings ask for none, and only inside the screen.
        {"remembered", false, {50, 60, 900, 600}, &laptop, {50, 60, 900, 600}, {16, 32, 708, 508}},
        {"remembered, settings ask", true, {50, 60, 900, 600}, &laptop, {0, 0, 1000, 728}, {16, 32, 768, 504}},
        {"remembered too large", false, {500, 0, 1300, 900}, &laptop, {0, 0, 1300, 728}, {16, 32, 1108, 636}},
    };
    for (const auto &c : cases) {
        const StartWindow s = FitStartWindow(kRoot, kView, c.asked, c.remembered, c.work);
        EXPECT_EQ(Str(s.root), Str(c.root)) << c.label;
        EXPECT_EQ(Str(s.view), Str(c.view)) << c.label;
        if (c.work) {
            EXPECT_LE(s.root.width, c.work->width - FRAME_ALLOWANCE_W) << c.label;
            EXPECT_LE(s.root.height, c.work->height - FRAME_ALLOWANCE_H) << c.label;
        }
        ExpectLaidOutInside(s, c.label);
    }
}

// A shrunk start is the same layout as a window the user shrinks to that size.
TEST(WindowFit, ViewFollowsAsWhenResized)
{
    const QRect work(0, 0, 1024, 600);
    const StartWindow s = FitStartWindow(kRoot, kView, true, kNone, &work);
    const EditorLayout resized = EditorLayoutForRootSize(kRoot, kView, s.root.width, s.root.height);
    EXPECT_EQ(Str(s.view), Str(resized.view));
    for (int w : {700, 1000, 1200})
        for (int h : {500, 560, 900}) {
            const EditorLayout a = EditorLayoutForRootSize(s.root, s.view, w, h);
            const EditorLayout b = EditorLayoutForRootSize(kRoot, kView, w, h);
            EXPECT_EQ(Str(a.view), Str(b.view)) << w << "x" << h;
            EXPECT_EQ(Str(a.operations[11]), Str(b.operations[11])) << w << "x" << h;
        }
}

} // namespace
