// The platform layer: everything the class library needs from the operating system, windowing
// system, OpenGL binding, font rasteriser and system dialogs. Portable code calls only this
// interface; one backend implements it (platform/x11/: Xlib, GLX, XRandR, FreeType, fontconfig,
// GTK 3). A second backend goes beside it in its own folder.
#ifndef VIREO_PLATFORM_H
#define VIREO_PLATFORM_H

#include <cstddef>
#include <cstdint>

namespace plat {

// ---- Clock, sleep and current directory ----

// Milliseconds of a monotonic clock.
uint32_t TimeMs();
// Sleeps the given number of milliseconds.
void SleepMs(uint32_t ms);
// The current directory into buf (size bytes); false when it does not fit or cannot be read.
bool GetCwd(char *buf, size_t size);
bool ChDir(const char *path);

} // namespace plat

#endif
