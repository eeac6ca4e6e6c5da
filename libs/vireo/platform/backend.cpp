// The platform functions that differ between backends, called through the table of the backend
// in use, and the choice of that backend when the display opens: the first of those allowed that
// opens one. Every backend compiled in (VIREO_BACKEND_<NAME>, set by its folder) has a table.
#include "vireo/platform/backend.h"

#include "vireo/log.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {

namespace {

// In the order they are tried: backends that show windows before those that do not.
const Backend *const kBackends[] = {
#ifdef VIREO_BACKEND_X11
    &x11::kBackend,
#endif
#ifdef VIREO_BACKEND_WIN32
    &win32::kBackend,
#endif
#ifdef VIREO_BACKEND_EGL
    &egl::kBackend,
#endif
};
const int kBackendCount = (int)(sizeof kBackends / sizeof kBackends[0]);

struct Choice
{
    std::string name;       // the only backend allowed; empty: the environment's, else any
    bool offscreenToo = false;
    const Backend *current = kBackends[0];
};

Choice &TheChoice()
{
    static Choice c;
    return c;
}

const Backend *Find(const char *name)
{
    for (const Backend *b : kBackends)
        if (strcmp(b->name, name) == 0)
            return b;
    return nullptr;
}

const Backend &B()
{
    return *TheChoice().current;
}

} // namespace

const char *BackendNames()
{
    static std::string names;
    if (names.empty())
        for (const Backend *b : kBackends)
            names += names.empty() ? b->name : std::string(" ") + b->name;
    return names.c_str();
}

bool ChooseBackend(const char *name, bool offscreenToo)
{
    Choice &c = TheChoice();
    const Backend *b = name && *name ? Find(name) : nullptr;
    if (name && *name && !b)
        return false;
    c.name = b ? b->name : "";
    c.offscreenToo = offscreenToo;
    // Until a display opens, the named backend answers (DisplayName for messages).
    if (b && !B().isDisplayOpen() && !FirstLiveWindow())
        c.current = b;
    return true;
}

const char *BackendName()
{
    return B().name;
}

bool BackendIsOffscreen()
{
    return B().offscreen;
}

bool OpenDisplay(const char *name)
{
    Choice &c = TheChoice();
    // Windows of a closed display belong to their backend until their owners destroy them.
    if (B().isDisplayOpen() || FirstLiveWindow())
        return B().openDisplay(name);
    const char *env = getenv("LACQUER_PLATFORM");
    const std::string only = !c.name.empty() ? c.name : env ? env : "";
    // A backend named by the program or the user is the only one tried, even one without a
    // display server.
    if (!only.empty()) {
        const Backend *b = Find(only.c_str());
        if (!b) {
            QError("QXWindow: LACQUER_PLATFORM=%s: no such backend here (there are: %s)", only.c_str(),
                   BackendNames());
            return false;
        }
        c.current = b;
        return b->openDisplay(name);
    }
    for (const Backend *b : kBackends) {
        if (b->offscreen && !c.offscreenToo)
            continue;
        if (b->openDisplay(name)) {
            c.current = b;
            return true;
        }
    }
    return false;
}

void CloseDisplay() { B().closeDisplay(); }
bool IsDisplayOpen() { return B().isDisplayOpen(); }
const char *DisplayName(const char *name) { return B().displayName(name); }
const char *DisplayVariable() { return B().displayVariable(); }
bool ScreenWorkArea(int &x, int &y, int &width, int &height) { return B().screenWorkArea(x, y, width, height); }

NativeWindow *CreateNativeWindow(const NativeWindowDesc &desc) { return B().createNativeWindow(desc); }
bool NativeWindowStartsBlack(const NativeWindow *w) { return B().nativeWindowStartsBlack(w); }
void DestroyNativeWindow(NativeWindow *w) { B().destroyNativeWindow(w); }
uintptr_t NativeHandle(const NativeWindow *w) { return B().nativeHandle(w); }
void MoveNativeWindow(NativeWindow *w, int x, int y) { B().moveNativeWindow(w, x, y); }
void ResizeNativeWindow(NativeWindow *w, int width, int height) { B().resizeNativeWindow(w, width, height); }
void SetNativeMinimumSize(NativeWindow *w, int width, int height) { B().setNativeMinimumSize(w, width, height); }
void SetNativeTitle(NativeWindow *w, const char *title) { B().setNativeTitle(w, title); }
void MapNativeWindow(NativeWindow *w) { B().mapNativeWindow(w); }
void UnmapNativeWindow(NativeWindow *w) { B().unmapNativeWindow(w); }
void FocusNativeWindow(NativeWindow *w) { B().focusNativeWindow(w); }
bool GrabNativeWindow(NativeWindow *w, uint8_t *rgba, int width, int height)
{
    return B().grabNativeWindow(w, rgba, width, height);
}
int NativeConfigId(const NativeWindow *w) { return B().nativeConfigId(w); }

GLContext *CreateGLContext(NativeWindow *w, GLContext *share) { return B().createGLContext(w, share); }
void DestroyGLContext(GLContext *c) { B().destroyGLContext(c); }
bool MakeCurrent(NativeWindow *w, GLContext *c) { return B().makeCurrent(w, c); }
bool HasCurrentContext() { return B().hasCurrentContext(); }
bool IsContextCurrent(const GLContext *c) { return B().isContextCurrent(c); }
void SwapBuffers(NativeWindow *w) { B().swapBuffers(w); }
void *GetProcAddress(const char *name) { return B().getProcAddress(name); }

void PumpEvents() { B().pumpEvents(); }
bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size)
{
    return B().runOpenFileDialog(desc, path, size);
}

} // namespace plat
