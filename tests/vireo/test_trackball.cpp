// Trackball arithmetic against a reference table computed independently at high precision
// (trackball_reference.py), plus the properties that do not need a table.
#include <gtest/gtest.h>

#include <cmath>

#include "trackball_reference.h"
#include "vireo/trackball.h"

TEST(Trackball, MatchesReferenceTable)
{
    for (const TrackballCase &c : kTrackballCases) {
        SCOPED_TRACE(c.name);
        QTrackballResetCompositions();
        QTrackball tb(c.w, c.h, c.x, c.y);
        for (const TrackballDrag &d : c.drags)
            tb.Drag(d.x1, d.y1, d.x2, d.y2);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(tb.rotation[i], c.q[i], 2e-6) << "component " << i;
    }
}

TEST(Trackball, StartsAtIdentityWithRadius08)
{
    QTrackball tb(640, 480, 0, 0);
    EXPECT_EQ(tb.size, 0.8f);
    EXPECT_EQ(tb.rotation[0], 0.0f);
    EXPECT_EQ(tb.rotation[3], 1.0f);
}

TEST(Trackball, IdenticalPointsLeaveRotationUnchanged)
{
    QTrackball tb(640, 480, 0, 0);
    tb.Drag(100, 120, 180, 200);
    float before[4];
    for (int i = 0; i < 4; i++)
        before[i] = tb.rotation[i];
    tb.Drag(50, 60, 50, 60);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(tb.rotation[i], before[i]);
}

TEST(Trackball, HorizontalDragThroughCentreTurnsAboutY)
{
    QTrackball tb(640, 480, 0, 0);
    tb.Drag(250, 240, 390, 240);
    EXPECT_EQ(tb.rotation[0], 0.0f);
    EXPECT_EQ(tb.rotation[2], 0.0f);
    EXPECT_LT(tb.rotation[1], 0.0f);
    EXPECT_GT(tb.rotation[3], 0.0f);
}

TEST(Trackball, ProjectionIsContinuousAtSphereSheetBoundary)
{
    const float r = 0.8f;
    const double edge = r * 0.7071067811865476;
    const float inside = std::nextafter((float)edge, 0.0f);
    const float outside = std::nextafter((float)edge, 1.0f);
    const double expected = r / std::sqrt(2.0);
    EXPECT_NEAR(QTrackballProject(r, inside, 0.0f), expected, 1e-6);
    EXPECT_NEAR(QTrackballProject(r, outside, 0.0f), expected, 1e-6);
    // Same along a diagonal.
    const float diag = (float)(edge / std::sqrt(2.0));
    EXPECT_NEAR(QTrackballProject(r, diag, diag), expected, 1e-6);
    // Far out the sheet falls off as 1/d.
    EXPECT_NEAR(QTrackballProject(r, 4.0f, 0.0f), r * r * 0.5 / 4.0, 1e-7);
}

TEST(Trackball, LongStepClampsAtHalfTurn)
{
    float q[4];
    QTrackballRotation(q, -3.0f, 0.0f, 3.0f, 0.0f, 0.8f);
    // 180 degrees: the vector part is the unit axis, w is cos(pi/2) rounded.
    EXPECT_NEAR(std::fabs(q[1]), 1.0, 1e-6);
    EXPECT_NEAR(q[3], 0.0, 1e-6);
}

TEST(Trackball, NormalisesAfterThe98thComposition)
{
    const float identity[4] = {0, 0, 0, 1};
    float q[4] = {0, 0, 0, 2};
    QTrackballResetCompositions();
    for (int i = 0; i < 97; i++)
        QAddQuats(q, identity, q);
    EXPECT_EQ(q[3], 2.0f);
    EXPECT_EQ(QTrackballCompositions(), 97);
    QAddQuats(q, identity, q);
    // Divided by the sum of squares (4), not by its square root.
    EXPECT_EQ(q[3], 0.5f);
    EXPECT_EQ(QTrackballCompositions(), 0);
}

TEST(Trackball, ComposeIsProductQ2TimesQ1)
{
    // 90 degrees about x, then 90 degrees about y: q2 . q1 = (0.5, 0.5, -0.5, 0.5).
    const float s = (float)std::sqrt(0.5);
    const float qx[4] = {s, 0, 0, s}, qy[4] = {0, s, 0, s};
    float out[4];
    QTrackballResetCompositions();
    QAddQuats(qx, qy, out);
    EXPECT_NEAR(out[0], 0.5, 1e-6);
    EXPECT_NEAR(out[1], 0.5, 1e-6);
    EXPECT_NEAR(out[2], -0.5, 1e-6);
    EXPECT_NEAR(out[3], 0.5, 1e-6);
}
