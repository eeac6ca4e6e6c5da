// Without its toolkit library the open-file dialog refuses with a message each time it is asked
// for, and the program goes on. Runs in a process of its own: the toolkit is looked for once.
#include <gtest/gtest.h>

#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include <string>
#include <vector>

// The X headers last: their macros clash with names in the class library.
#include "vireo/platform/x11/x11_internal.h"

namespace {

std::vector<std::string> errors;

void Listen(int level, const char *text)
{
    if (level == LOG_ERR)
        errors.push_back(text ? text : "");
}

} // namespace

TEST(FileDlgWithoutToolkit, RefusesWithTheReasonEveryTime)
{
    const char *missing = "liblacquer-no-such-toolkit.so.0";
    plat::x11::SetFileDialogToolkit(missing);
    QLogSetListener(Listen);
    plat::FileDialogDesc desc;
    desc.title = "Lacquer test open dialog without toolkit";
    for (int attempt = 1; attempt <= 2; attempt++) {
        char path[64] = "untouched";
        EXPECT_FALSE(plat::RunOpenFileDialog(desc, path, sizeof path));
        EXPECT_STREQ(path, "");
        ASSERT_EQ(errors.size(), (size_t)attempt);
        EXPECT_NE(errors.back().find("file dialog is not available"), std::string::npos) << errors.back();
        EXPECT_NE(errors.back().find(missing), std::string::npos) << errors.back();
    }
    QLogSetListener(nullptr);
}
