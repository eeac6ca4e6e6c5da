// The stopwatch, the moving average and the frame-rate counter. The counter's timer is stopped
// and advanced by hand so frame times are exact.
#include "render/fps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(Averager, AveragesTheSamplesSeenUntilFullThenTheLastN)
{
    QAverager avg(3);
    EXPECT_FLOAT_EQ(avg.AddSample(3), 3);
    EXPECT_FLOAT_EQ(avg.AddSample(6), 4.5f);
    EXPECT_FLOAT_EQ(avg.AddSample(9), 6);
    EXPECT_FLOAT_EQ(avg.AddSample(30), 15);  // 6, 9, 30
    EXPECT_FLOAT_EQ(avg.AddSample(0), 13);   // 9, 30, 0
    EXPECT_FLOAT_EQ(avg.AddSample(0), 10);   // 30, 0, 0
    EXPECT_FLOAT_EQ(avg.AddSample(0), 0);
}

TEST(Timer, CountsOnlyWhileRunningAndTakesAdjustments)
{
    QTimer t;
    EXPECT_FALSE(t.IsRunning());
    t.AdjustBase(25);
    EXPECT_EQ(t.GetMilliSeconds(), 25);
    t.Start();
    EXPECT_GE(t.GetMilliSeconds(), 25);
    t.Reset();
    EXPECT_EQ(t.GetMilliSeconds(), 0);
}

TEST(FrameCounter, AveragingMethodReportsOneThousandOverTheMeanFrameTime)
{
    DFPS fps(1);
    fps.GetTimer()->Reset();
    EXPECT_EQ(fps.GetFPS(), 0.0f);
    for (int ms : {10, 20, 30})
    {
        fps.GetTimer()->AdjustBase(ms);
        fps.Tick();
    }
    EXPECT_FLOAT_EQ(fps.GetFPS(), 50.0f);
}

TEST(FrameCounter, WindowMethodHalvesItsHistoryAfterTheWindow)
{
    DFPS fps(0);
    fps.GetTimer()->Reset();
    EXPECT_EQ(fps.GetFPS(), 0.0f);
    for (int i = 0; i < 20; i++)
    {
        fps.GetTimer()->AdjustBase(10);
        fps.Tick();
    }
    EXPECT_FLOAT_EQ(fps.GetFPS(), 100.0f);
    // Now 10 frames over 100 ms; one more frame of 10 ms keeps the rate.
    fps.GetTimer()->AdjustBase(10);
    fps.Tick();
    EXPECT_FLOAT_EQ(fps.GetFPS(), 100.0f);
    EXPECT_EQ(fps.GetTimer()->GetMilliSeconds(), 110);

    // 3 frames in 7 ms: two decimals, truncated.
    DFPS odd(0);
    odd.GetTimer()->Reset();
    for (int i = 0; i < 3; i++)
    {
        odd.GetTimer()->AdjustBase(i == 0 ? 7 : 0);
        odd.Tick();
    }
    EXPECT_NEAR(odd.GetFPS(), 428.57f, 0.001f);
}

// Ticks at the times of the caller's clock (started with the counter) give the figures of ticks
// on the counter's own timer, in both methods (the window method shifting its history as it fills).
TEST(FrameCounter, CallersClockGivesTheFiguresOfItsOwnTimer)
{
    for (int method : {0, 1})
    {
        DFPS own(method), clock(method);
        own.GetTimer()->Reset();
        int now = 0; // the caller's clock started with the counter
        for (int step : {10, 10, 30, 5, 80, 120, 10, 10, 250, 15, 15, 15})
        {
            own.GetTimer()->AdjustBase(step);
            own.Tick();
            clock.Tick(now += step);
            EXPECT_FLOAT_EQ(clock.GetFPS(), own.GetFPS()) << "method " << method << " at " << now;
        }
    }
}

TEST(FrameCounter, UnknownMethodWarnsAndMeasuresNothing)
{
    CaptureStderr();
    DFPS fps(5);
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("DFPS: unknown method (5)"));
    fps.Tick();
    EXPECT_EQ(fps.GetFPS(), 0.0f);
}
