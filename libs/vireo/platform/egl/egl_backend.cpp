// The EGL backend's table: no display server, so windows are pixel buffers nobody sees and no
// input arrives; for programs that only draw pictures.
#include "vireo/platform/egl/egl_internal.h"

namespace plat {
namespace egl {

const Backend kBackend = VIREO_BACKEND_TABLE("egl", true);

} // namespace egl
} // namespace plat
