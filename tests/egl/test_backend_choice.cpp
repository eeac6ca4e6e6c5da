// The choice of the backend when the display opens, in a program holding x11 and egl, without a
// display server (DISPLAY unset): x11 cannot open, egl serves only a program that draws pictures
// or a user who names it, and a name the program does not hold is refused.
#include "vireo/platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Case
{
    const char *env;      // LACQUER_PLATFORM, null: unset
    const char *chosen;   // ChooseBackend's name
    bool offscreenToo;
    bool opens;
    const char *backend;  // the one in use afterwards
    const char *message;  // a part of what stderr says, "" for nothing asked
};

TEST(BackendChoice, WithoutADisplayServer)
{
    unsetenv("DISPLAY");
    EXPECT_STREQ(plat::BackendNames(), "x11 egl");
    EXPECT_FALSE(plat::ChooseBackend("wayland", true));

    const Case cases[] = {
        // Nothing named: x11 is tried and fails; egl only where pictures are all that is wanted.
        {nullptr, nullptr, false, false, "x11", ""},
        {nullptr, nullptr, true, true, "egl", ""},
        // The environment names one: it alone is tried, even without the program allowing it.
        {"egl", nullptr, false, true, "egl", ""},
        {"x11", nullptr, true, false, "x11", ""},
        {"wayland", nullptr, true, false, "x11", "no such backend here (there are: x11 egl)"},
        // The program's name wins over the environment's.
        {"x11", "egl", false, true, "egl", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("LACQUER_PLATFORM=") + (c.env ? c.env : "(unset)") + " chosen " +
                     (c.chosen ? c.chosen : "(none)") + (c.offscreenToo ? " offscreen" : ""));
        if (c.env)
            setenv("LACQUER_PLATFORM", c.env, 1);
        else
            unsetenv("LACQUER_PLATFORM");
        ASSERT_TRUE(plat::ChooseBackend(c.chosen, c.offscreenToo));
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::OpenDisplay(nullptr), c.opens);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(plat::IsDisplayOpen(), c.opens);
        if (c.opens)
            EXPECT_STREQ(plat::BackendName(), c.backend);
        EXPECT_EQ(plat::BackendIsOffscreen(), c.opens);
        plat::CloseDisplay();
    }
    unsetenv("LACQUER_PLATFORM");
}

// A window outliving its closed display keeps its backend: the display opens again on egl even
// where the choice would now be x11, so the window's owner can still destroy it.
TEST(BackendChoice, LiveWindowsKeepTheirBackend)
{
    unsetenv("DISPLAY");
    unsetenv("LACQUER_PLATFORM");
    ASSERT_TRUE(plat::ChooseBackend("egl", false));
    ASSERT_TRUE(plat::OpenDisplay(nullptr));
    plat::NativeWindowDesc d;
    d.width = 8;
    d.height = 8;
    plat::NativeWindow *w = plat::CreateNativeWindow(d);
    ASSERT_NE(w, nullptr);
    plat::CloseDisplay();

    ASSERT_TRUE(plat::ChooseBackend("x11", false));
    EXPECT_TRUE(plat::OpenDisplay(nullptr));
    EXPECT_STREQ(plat::BackendName(), "egl");
    plat::DestroyNativeWindow(w);
    plat::CloseDisplay();
    EXPECT_FALSE(plat::OpenDisplay(nullptr)); // now x11 is tried, and there is no display server
}

} // namespace
