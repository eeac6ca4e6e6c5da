// The message conversion of the Win32 backend, exposed so that it can be tested on hand-made
// messages.
#ifndef VIREO_PLATFORM_WIN32_EVENTS_H
#define VIREO_PLATFORM_WIN32_EVENTS_H

#include "vireo/platform/platform.h"

#include <cstdint>

namespace plat {
namespace win32 {

// Message numbers and arguments as Windows gives them to a window procedure; modifiers are the
// modifier bits (shift 0x10000, control 0x40000, alt 0x80000) held when the message was made,
// clientWidth/clientHeight the window's client area (for the paint area).
struct RawMessage
{
    unsigned msg = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    int modifiers = 0;
    uint32_t time = 0;
    int clientWidth = 0, clientHeight = 0;
};

// Converts one window message into a native message: keys (system keys too, so that alt
// combinations arrive) with the virtual-key code and the modifier bits, buttons 1 to 3, motion
// in client coordinates, paint of the whole client area but at least 1280 x 1024, close. False
// for messages that make none.
bool ConvertMessage(const RawMessage &m, NativeMsg &out);

} // namespace win32
} // namespace plat

#endif
