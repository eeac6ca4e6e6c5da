/*
 * Has the shell write a screenshot under a fixed name and turns a failure into a notice.
 */
#include "screenshot.h"

#include "notice.h"

#include "vireo/app.h"
#include "vireo/xwindow.h"

#include <cerrno>
#include <cstring>

const char *const SCREENSHOT_FILE = "sshot_lacquer.tga";

bool EditorScreenshot()
{
    QShell *root = qapp ? qapp->GetShell() : nullptr;
    if (!root)
        return false;
    // Cleared so that an error left by earlier calls isn't reported below.
    errno = 0;
    if (root->Screenshot(SCREENSHOT_FILE))
        return true;
    int why = errno;
    EditorNotice("Can't write the screenshot %s (%s)", SCREENSHOT_FILE, why ? strerror(why) : "no picture");
    return false;
}
