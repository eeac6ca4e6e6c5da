// The contact sheet's geometry without drawing: the cell layout's limits, and the framing of a
// model's parts, which must fill their cell at any angles without leaving it.
#include "core/sheet_frame.h"
#include "core/sheet_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SheetLayout, SizesFollowRowsAndLayersWithinLimits)
{
    SheetLayout l;
    std::string error;
    ASSERT_TRUE(MakeSheetLayout(6, 3, 768, 576, l, error)) << error;
    EXPECT_EQ(l.width, l.LayerX(3));
    EXPECT_EQ(l.height, l.RowTop(6));
    // Eight layers fit beside the name and model cells; one more shader adds one row pitch.
    SheetLayout wide;
    ASSERT_TRUE(MakeSheetLayout(7, 8, 768, 576, wide, error)) << error;
    EXPECT_EQ(wide.width - l.width, 5 * (l.cell + l.gap));
    EXPECT_EQ(wide.height - l.height, l.RowPitch());
    // No layers at all still leave one (empty) layer column.
    ASSERT_TRUE(MakeSheetLayout(1, 0, 768, 576, l, error));
    EXPECT_EQ(l.columns, 1);
    // Cells never exceed the view they are drawn through.
    ASSERT_TRUE(MakeSheetLayout(2, 2, 100, 64, l, error));
    EXPECT_EQ(l.cell, 64);
    EXPECT_LE(l.nameW, 100);

    struct
    {
        int rows, layers, viewW, viewH;
        const char *message;
    } refused[] = {
        {0, 1, 768, 576, "no shaders"},
        {3, 1, 20, 576, "too small"},
        {10000, 8, 768, 576, "too large"},
        {std::numeric_limits<int>::max(), 8, 768, 576, "too large"},
    };
    for (const auto &c : refused) {
        EXPECT_FALSE(MakeSheetLayout(c.rows, c.layers, c.viewW, c.viewH, l, error)) << c.rows;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The largest share of the half picture any point takes, seen through the frame.
double Fill(const std::vector<float> &pts, const float angles[3], const SheetFrame &f, double &nearest)
{
    const double k = 3.14159265358979323846 / 180.0;
    double worst = 0;
    nearest = HUGE_VAL;
    for (size_t p = 0; p + 2 < pts.size(); p += 3) {
        double v[3] = {pts[p] - f.centre[0], pts[p + 1] - f.centre[1], pts[p + 2] - f.centre[2]};
        // z first, then y, then x: the order the view's rotations reach a point.
        for (int axis = 2; axis >= 0; axis--) {
            const double c = std::cos(angles[axis] * k), s = std::sin(angles[axis] * k);
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const double va = v[a] * c - v[b] * s, vb = v[a] * s + v[b] * c;
            v[a] = va;
            v[b] = vb;
        }
        const double depth = v[2] + f.distance;
        nearest = std::min(nearest, depth);
        worst = std::max(worst, std::max(std::fabs(v[0]), std::fabs(v[1])) / depth / std::tan(30.0 * k));
    }
    return worst;
}

TEST(SheetFrame, PartsFillTheirCellAtAnyAngles)
{
    // A long flat box away from the origin, and a thin strip.
    const std::vector<float> slab = {10, 2, 5, 14, 2, 5, 10, 2.5f, 5, 14, 2.5f, 5, 10, 2, 6, 14, 2, 6, 10, 2.5f, 6, 14, 2.5f, 6};
    const std::vector<float> strip = {-1, 0, 0, 1, 0, 0.01f};
    const float angles[][3] = {{0, 0, 0}, {-25, 145, 0}, {90, 0, 0}, {33, -71, 190}};
    for (const auto *pts : {&slab, &strip})
        for (const auto &a : angles) {
            const SheetFrame f = FramePoints(*pts, a, 60.0f, 0.9f);
            double nearest = 0;
            const double fill = Fill(*pts, a, f, nearest);
            SCOPED_TRACE(std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]));
            EXPECT_LE(fill, 0.9 + 1e-4);
            EXPECT_GT(fill, 0.6); // centred, so the widest side comes near the edge
            EXPECT_GT(nearest, f.nearPlane);
            EXPECT_GT(f.nearPlane, 0.0f);
            EXPECT_GT(f.farPlane, f.nearPlane);
        }
    // Nothing to frame, or numbers that are not numbers: a unit sphere at the origin.
    const float none[3] = {0, 0, 0};
    for (const std::vector<float> &bad : {std::vector<float>{}, std::vector<float>{NAN, 0, 0, 1, 1, 1},
                                          std::vector<float>{INFINITY, 0, 0}}) {
        const SheetFrame f = FramePoints(bad, none, 60.0f, 0.9f);
        EXPECT_TRUE(std::isfinite(f.distance) && f.distance > 0);
        EXPECT_FLOAT_EQ(f.centre[0], 0.0f);
        EXPECT_LT(f.nearPlane, f.farPlane);
    }
    // One point: a finite camera in front of it.
    const SheetFrame one = FramePoints({3, 4, 5}, none, 60.0f, 0.9f);
    EXPECT_FLOAT_EQ(one.centre[0], 3.0f);
    EXPECT_TRUE(std::isfinite(one.distance) && one.distance > 0 && one.nearPlane > 0);
}

} // namespace
