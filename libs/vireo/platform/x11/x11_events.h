// The X event conversion of the backend, exposed so that it can be tested on hand-made events.
#ifndef VIREO_PLATFORM_X11_EVENTS_H
#define VIREO_PLATFORM_X11_EVENTS_H

#include "vireo/platform/platform.h"

#include <X11/Xlib.h>

namespace plat {
namespace x11 {

// Looks up the keysym at a level (0 unshifted, 1 shifted) of the key event's keycode.
typedef KeySym (*KeyLookup)(const XKeyEvent *ev, int level);

// The Windows virtual-key code of a keysym; 0 for keys without one.
int KeysymToVirtualKey(KeySym sym);

// The modifier bits (shift 0x10000, control 0x40000, alt 0x80000) of an X modifier state.
int ModifierBits(unsigned int state);

// Converts one X event into a native message. Expose events count only as the last of their
// series (count 0), whose area is the window's whole area but at least 1280 x 1024. Returns
// false for events that make no message (wheel buttons, keys without a code, others).
// lookup null: the display's keyboard map.
bool ConvertXEvent(const XEvent &ev, NativeMsg &out, KeyLookup lookup = nullptr);

} // namespace x11
} // namespace plat

#endif
