// The view's state without a display: the clock-driven turning under space and Home, fixed
// angles, the zoom's limits and Home's reset of rotation, zoom and pan.
#include "view/viewcontrol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A step of the user's at a time of the clock, and the y angle (11 degrees a second turned)
// expected right after it.
struct Step
{
    enum What
    {
        LOOK,
        SPACE,
        HOME
    } what;
    long long ms;
    float yAngle;
};

TEST(ViewControl, TurningFollowsTheClockWhileOnAndHomeStartsItAgainFromZero)
{
    const struct
    {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"turns from the start", {{Step::LOOK, 0, 0}, {Step::LOOK, 1000, 11}, {Step::LOOK, 2500, 27.5f}}},
        {"space stops and keeps the angle",
         {{Step::SPACE, 1000, 11}, {Step::LOOK, 5000, 11}, {Step::SPACE, 6000, 11}, {Step::LOOK, 7000, 22}}},
        {"home while turning", {{Step::HOME, 3000, 0}, {Step::LOOK, 4000, 11}}},
        {"space then home: still at zero", {{Step::SPACE, 2000, 22}, {Step::HOME, 2100, 0}, {Step::LOOK, 9000, 0}}},
        {"home then space: stopped where it got",
         {{Step::HOME, 1000, 0}, {Step::SPACE, 1500, 5.5f}, {Step::LOOK, 3000, 5.5f}}},
        {"a day of turning", {{Step::LOOK, 86400000LL, 950400.0f}}},
    };
    for (const auto &c : cases)
    {
        ViewControl v;
        for (const Step &s : c.steps)
        {
            if (s.what == Step::SPACE)
                v.ToggleTurning(s.ms);
            else if (s.what == Step::HOME)
                v.Reset(s.ms);
            const float *a = v.AnglesAt(s.ms);
            EXPECT_FLOAT_EQ(a[1], s.yAngle) << c.what << " at " << s.ms;
            EXPECT_FLOAT_EQ(a[0], s.yAngle / 1.1f) << c.what << " at " << s.ms;
        }
    }
}

TEST(ViewControl, FixedAnglesStayUntilReleased)
{
    ViewControl v;
    const float fixed[3] = {-25, 145, 3};
    v.FixAngles(fixed);
    const float *a = v.AnglesAt(5000);
    EXPECT_EQ(a[0], -25);
    EXPECT_EQ(a[1], 145);
    EXPECT_EQ(a[2], 3);
    v.FixAngles(nullptr);
    EXPECT_FLOAT_EQ(v.AnglesAt(1000)[1], 11);
}

TEST(ViewControl, ZoomStaysInItsRangeAndHomeUndoesZoomAndRotation)
{
    ViewControl v;
    v.Zoom(1);
    EXPECT_FLOAT_EQ(v.ZoomFactor(), 0.9f);
    v.Zoom(1000);
    EXPECT_FLOAT_EQ(v.ZoomFactor(), 0.05f);
    v.Zoom(-1000);
    EXPECT_FLOAT_EQ(v.ZoomFactor(), 20.0f);

    v.Rotate(nullptr, 0, 0, 256, 100, 128, 180, 140);
    EXPECT_NE(v.Rotation()[0], 1.0f) << "a drag turns the model";
    v.Pan(30, 40);
    v.Reset(0);
    EXPECT_EQ(v.ZoomFactor(), 1.0f);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(v.Rotation()[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

} // namespace
