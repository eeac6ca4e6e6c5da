// The X11 backend's table: windows on a display server, shown and taking input.
#include "vireo/platform/x11/x11_internal.h"

namespace plat {
namespace x11 {

const Backend kBackend = VIREO_BACKEND_TABLE("x11", false);

} // namespace x11
} // namespace plat
