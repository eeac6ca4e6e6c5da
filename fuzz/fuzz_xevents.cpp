// Arbitrary X event records through the backend's conversion and the window procedure: no
// crash, no undefined behaviour, and the queue never holds more than its capacity.
#include "vireo/event.h"
#include "vireo/platform/x11/x11_events.h"
#include "vireo/wndproc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

KeySym FuzzLookup(const XKeyEvent *ev, int level)
{
    return (KeySym)(ev->keycode + (unsigned)level * 0x100u) & 0xFFFFu;
}

const int kTypes[] = {KeyPress, KeyRelease, ButtonPress, ButtonRelease, MotionNotify, Expose, ClientMessage,
                      ConfigureNotify, FocusIn, MapNotify};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QCreateEventQueue();
    QWndProcReset();
    // Each record: one byte choosing the event type, then the bytes of the event itself.
    const size_t record = 1 + sizeof(XEvent);
    for (size_t off = 0; off + 1 <= size; off += record) {
        XEvent ev;
        memset(&ev, 0, sizeof ev);
        size_t n = size - off - 1 < sizeof ev ? size - off - 1 : sizeof ev;
        memcpy(&ev, data + off + 1, n);
        ev.type = kTypes[data[off] % (sizeof kTypes / sizeof kTypes[0])];
        ev.xany.display = nullptr;
        plat::NativeMsg msg;
        if (plat::x11::ConvertXEvent(ev, msg, FuzzLookup))
            QWndProc(msg);
        if (QEventCount() > QEVENT_QUEUE_SIZE)
            abort();
    }
    QDestroyEventQueue();
    return 0;
}
