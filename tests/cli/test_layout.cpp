// The editor's window layout as a function of the root window's size, without a display.
#include <gtest/gtest.h>

#include "view/layout.h"

#include <string>
#include <vector>

namespace {

// The sample's settings: a 1000 x 800 root window holding a 768 x 576 view at (16, 32).
const QRect kRoot(0, 0, 1000, 800), kView(16, 32, 768, 576);

std::vector<QRect> Buttons(const EditorLayout &l)
{
    std::vector<QRect> b(l.shaderButtons, l.shaderButtons + PANEL_DOCUMENT_BUTTONS);
    b.insert(b.end(), l.operations, l.operations + PANEL_OPERATIONS);
    return b;
}

bool Inside(const QRect &r, int w, int h)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h;
}

bool Overlap(const QRect &a, const QRect &b)
{
    QRect o;
    Intersect(a, b, o);
    return !o.IsEmpty();
}

std::string Str(const QRect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

} // namespace

// At the settings' own size the layout is the start-up one the sample was made for.
TEST(EditorLayout, SettingsSizeGivesTheStartLayout)
{
    const EditorLayout l = EditorLayoutForRootSize(kRoot, kView, 1000, 800);
    EXPECT_EQ(Str(l.view), Str(kView));
    for (int j = 0; j < PANEL_OPERATIONS; j++)
        EXPECT_EQ(Str(l.operations[j]), Str(QRect(794, 109 + 43 * j, 150, 35))) << j;
    EXPECT_EQ(Str(l.shaderButtons[1]), Str(QRect(152, 618, 130, 35)));
    EXPECT_EQ(Str(l.shaderButtons[PANEL_DOCUMENT_BUTTONS - 1]), Str(QRect(566, 618, 130, 35)));
    EXPECT_EQ(Str(l.titleBar), Str(QRect(2, 2, 996, 0)));
}

// At every size from the minimum up, each button lies whole inside the root window, clear of
// the view and of the other buttons.
TEST(EditorLayout, EveryButtonFitsFromTheMinimumSizeUp)
{
    int minW, minH;
    EditorMinimumRootSize(kRoot, kView, minW, minH);
    for (int w = minW; w <= 2000; w += 37)
        for (int h = minH; h <= 1400; h += 23) {
            const EditorLayout l = EditorLayoutForRootSize(kRoot, kView, w, h);
            const std::vector<QRect> b = Buttons(l);
            EXPECT_TRUE(Inside(l.view, w, h)) << w << " x " << h;
            for (size_t i = 0; i < b.size(); i++) {
                EXPECT_TRUE(Inside(b[i], w, h)) << "button " << i << " at " << w << " x " << h;
                EXPECT_FALSE(Overlap(b[i], l.view)) << "button " << i << " at " << w << " x " << h;
                EXPECT_GE(b[i].height, 20) << "button " << i << " at " << w << " x " << h;
                for (size_t k = 0; k < i; k++)
                    EXPECT_FALSE(Overlap(b[i], b[k])) << i << " and " << k << " at " << w << " x " << h;
            }
        }
    // The minimum is no larger than needed: the last operation button then ends a few pixels
    // above the bottom edge.
    const QRect last = EditorLayoutForRootSize(kRoot, kView, minW, minH).operations[PANEL_OPERATIONS - 1];
    EXPECT_GE(last.y + last.height, minH - 6);
    // The sizes of the laptop screens the editor must work on are above it.
    EXPECT_LE(minW, 1000);
    EXPECT_LE(minH, 500);
}

TEST(EditorLayout, ViewKeepsItsMarginsAndAMinimumSize)
{
    struct
    {
        int w, h, vw, vh;
    } cases[] = {{1000, 800, 768, 576}, {1200, 900, 968, 676}, {500, 300, 268, 76}, {100, 100, 64, 64}};
    for (auto &c : cases) {
        QRect v = EditorViewForRootSize(kRoot, kView, c.w, c.h);
        EXPECT_EQ(v.x, 16);
        EXPECT_EQ(v.y, 32);
        EXPECT_EQ(v.width, c.vw) << c.w << " x " << c.h;
        EXPECT_EQ(v.height, c.vh) << c.w << " x " << c.h;
    }
}
