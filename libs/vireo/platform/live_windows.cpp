// The list of live native windows, kept here once for every backend: destroying a window, closing
// the display and finding a window by its native handle all walk it.
#include "vireo/platform/backend.h"

namespace plat {

namespace {

NativeWindow *g_live = nullptr;

} // namespace

NativeWindow *FirstLiveWindow()
{
    return g_live;
}

void AddLiveWindow(NativeWindow *w)
{
    if (!w)
        return;
    w->nextLive = g_live;
    g_live = w;
}

bool IsBelow(const NativeWindow *w, const NativeWindow *ancestor)
{
    for (const NativeWindow *a = w ? w->parent : nullptr; a; a = a->parent)
        if (a == ancestor)
            return true;
    return false;
}

void RemoveLiveWindow(NativeWindow *w, void (*forgetNative)(NativeWindow *descendant))
{
    if (!w)
        return;
    for (NativeWindow **p = &g_live; *p; p = &(*p)->nextLive)
        if (*p == w) {
            *p = w->nextLive;
            break;
        }
    w->nextLive = nullptr;
    // Descendants are found through their parents, so none loses its parent before all are seen.
    if (forgetNative)
        for (NativeWindow *c = g_live; c; c = c->nextLive)
            if (IsBelow(c, w))
                forgetNative(c);
    for (NativeWindow *c = g_live; c; c = c->nextLive)
        if (c->parent == w)
            c->parent = nullptr;
}

} // namespace plat
