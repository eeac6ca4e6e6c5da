// The window procedure: turns native window messages into QEvent records aimed at windows and
// posts them on the event queue. The platform's event pump calls it for every message.
#ifndef VIREO_WNDPROC_H
#define VIREO_WNDPROC_H

#include "vireo/platform/platform.h"

#include <cstdint>

// Two presses of the same button closer than this many milliseconds make a double click.
const uint32_t QDOUBLECLICK_MS = 260;

void QWndProc(const plat::NativeMsg &msg);

// Forgets the press that a following press would pair into a double click.
void QWndProcReset();

#endif
