// The Win32 backend's table: the desktop is always there, so it is the one backend of the
// Windows program.
#include "vireo/platform/win32/win32_internal.h"

namespace plat {
namespace win32 {

const Backend kBackend = VIREO_BACKEND_TABLE("win32", false);

} // namespace win32
} // namespace plat
