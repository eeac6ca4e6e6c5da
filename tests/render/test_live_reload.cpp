// The editor's reloader without a display: shader and model changes reach their handlers, a
// failing load is retried with its warning held back, and while reloading is held (unsaved
// edits) changes wait for an explicit reload.
#include "app/live_reload.h"

#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class LiveReloadTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        WriteFile("edit.shd", "a");
        WriteFile("car.kmf", "a");
        reload.SetShaderFile("edit.shd", [this](const std::string &p) {
            calls.push_back("shader " + p);
            if (shaderFailures > 0)
            {
                shaderFailures--;
                QWarn("edit.shd is broken");
                return false;
            }
            return true;
        });
        reload.SetModelFile("car.kmf", [this](const std::string &p) {
            calls.push_back("model " + p);
            return true;
        });
    }
    // Updates for the given time in steps of 10 ms, letting the file events arrive.
    void Run(uint32_t ms)
    {
        for (uint32_t end = now + ms; now < end; now += 10)
        {
            reload.Update(now);
            plat::SleepMs(2);
        }
    }

    EditorClock clock;
    LiveReload reload{nullptr, clock, 300};
    std::vector<std::string> calls;
    int shaderFailures = 0;
    uint32_t now = 1000;
};

TEST_F(LiveReloadTest, ChangesReachTheirHandlersAndFailuresAreRetried)
{
    ASSERT_TRUE(reload.IsAvailable());
    WriteFile("car.kmf", "b");
    Run(100);
    EXPECT_EQ(calls, std::vector<std::string>({"model car.kmf"}));
    // Both written at once (as the importer does): the shaders load first.
    calls.clear();
    WriteFile("car.kmf", "c");
    WriteFile("edit.shd", "c");
    Run(100);
    EXPECT_EQ(calls, std::vector<std::string>({"shader edit.shd", "model car.kmf"}));

    calls.clear();
    shaderFailures = 2;
    CaptureStderr();
    WriteFile("edit.shd", "b");
    Run(200);
    EXPECT_EQ(GetCapturedStderr(), ""); // the failed tries are not reported
    EXPECT_EQ(calls, std::vector<std::string>({"shader edit.shd", "shader edit.shd", "shader edit.shd"}));

    // Still failing when the retry time is over: the warning shows once.
    calls.clear();
    shaderFailures = 1000;
    CaptureStderr();
    WriteFile("edit.shd", "c");
    Run(500);
    EXPECT_EQ(GetCapturedStderr(), "** Warning: edit.shd is broken\n");
    EXPECT_GT(calls.size(), 3u);
}

TEST_F(LiveReloadTest, HeldChangesWaitForAnExplicitReload)
{
    reload.SetHold(true);
    WriteFile("edit.shd", "b");
    WriteFile("car.kmf", "b");
    Run(100);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(reload.HasHeldChanges());

    reload.ReloadHeld(now);
    Run(100);
    // Shaders first, so the model links to the new ones.
    EXPECT_EQ(calls, std::vector<std::string>({"shader edit.shd", "model car.kmf"}));
    EXPECT_FALSE(reload.HasHeldChanges());

    // Still held afterwards; dropping forgets what came in.
    calls.clear();
    WriteFile("edit.shd", "c");
    Run(100);
    EXPECT_TRUE(reload.HasHeldChanges());
    reload.DropHeldChanges();
    reload.SetHold(false);
    Run(100);
    EXPECT_TRUE(calls.empty());
    WriteFile("edit.shd", "d");
    Run(100);
    EXPECT_EQ(calls, std::vector<std::string>({"shader edit.shd"}));
}

} // namespace
