/*
 * Saves the root window's picture under a fixed name, reporting success on the status line and
 * failure in a notice.
 */
#include "screenshot.h"

#include "ui/notice.h"
#include "ui/statusline.h"

#include "vireo/app.h"
#include "vireo/xwindow.h"

#include <cerrno>
#include <cstring>
#include <string>

const char SCREENSHOT_FILE[] = "sshot_lacquer.tga";

bool EditorScreenshot()
{
    QShell *root = qapp ? qapp->GetShell() : nullptr;
    if (!root)
        return false;
    // Successful calls need not clear errno, so a stale error could be reported as the reason.
    errno = 0;
    if (root->Screenshot(SCREENSHOT_FILE)) {
        ShowStatus((std::string("Screenshot saved to ") + SCREENSHOT_FILE).c_str());
        return true;
    }
    // Copied before later calls can change errno; 0 is reported as "no picture".
    int why = errno;
    EditorNotice("Can't write the screenshot %s (%s)", SCREENSHOT_FILE, why ? strerror(why) : "no picture");
    return false;
}
