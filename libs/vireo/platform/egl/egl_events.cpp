// Events and the file dialog of the EGL backend. Nothing outside the program makes events: the
// program posts its own (QPostEvent), so the pump has nothing to convert. There is no one to
// choose a file either.
#include "vireo/platform/egl/egl_internal.h"

#include "vireo/log.h"

namespace plat {
namespace egl {

void PumpEvents()
{
}

bool RunOpenFileDialog(const FileDialogDesc &, char *path, size_t size)
{
    if (path && size)
        path[0] = 0;
    QWarn("QFileDlg: no file dialog without a display");
    return false;
}

} // namespace egl
} // namespace plat
