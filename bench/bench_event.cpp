// The event path without a display: posting and taking events, motion compression with a busy
// queue, and the window manager's linear searches over a full registry of 1000 windows.
#include "vireo/event.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A root that counts as real without a native window, and soft windows inside it.
class Root : public QWindow
{
public:
    Root() : QWindow(nullptr, 0, 0, 1280, 1024)
    {
        flags |= QWF_REAL | QWF_CREATED;
        xwindow = new QXWindow(nullptr, 0, 0, 1280, 1024);
        QGetWindowManager()->AddWindow(this);
    }
};

struct Scene
{
    std::unique_ptr<WindowManager> wm{new WindowManager};
    std::unique_ptr<Root> root;
    std::vector<std::unique_ptr<QWindow>> soft;

    explicit Scene(int windows)
    {
        QCreateEventQueue();
        root.reset(new Root);
        // A grid of small windows; the last one sits under the probe point (1270, 1010).
        for (int i = 1; i < windows; i++) {
            soft.emplace_back(new QWindow(root.get(), (i % 40) * 30, (i / 40) * 30, 28, 28));
            soft.back()->Create();
        }
        soft.emplace_back(new QWindow(root.get(), 1260, 1000, 20, 20));
        soft.back()->Create();
    }
    ~Scene()
    {
        soft.clear();
        root.reset();
        wm.reset();
        QDestroyEventQueue();
    }
};

void BM_PostAndTake(benchmark::State &state)
{
    Scene scene(2);
    QEvent ev = {};
    ev.type = EV_BUTTONPRESS;
    ev.target = scene.root.get();
    QEvent out;
    for (auto _ : state) {
        QPostEvent(&ev);
        QNextEvent(&out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_PostAndTake);

// A motion for a compressing window searched through a queue holding n other events.
void BM_CompressMotion(benchmark::State &state)
{
    Scene scene(2);
    QWindow *w = scene.soft.back().get();
    w->CompressMotion();
    QEvent other = {};
    other.type = EV_KEYPRESS;
    other.target = scene.root.get();
    for (int i = 0; i < state.range(0); i++)
        QPostEvent(&other);
    QEvent motion = {};
    motion.type = EV_MOTION;
    motion.target = w;
    QPostEvent(&motion);
    for (auto _ : state) {
        motion.x++;
        QPostEvent(&motion);
    }
    benchmark::DoNotOptimize(QEventCount());
}
BENCHMARK(BM_CompressMotion)->Arg(0)->Arg(1000);

void BM_FindWindowAt(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    uintptr_t h = scene.root->GetXWindow()->GetHandle();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.wm->FindWindowAt(h, 1270, 1010));
}
BENCHMARK(BM_FindWindowAt)->Arg(10)->Arg(999);

// A key press routed through the hook scan and up a chain that nobody handles.
void BM_DispatchKey(benchmark::State &state)
{
    Scene scene((int)state.range(0));
    QEvent ev = {};
    ev.type = EV_KEYPRESS;
    ev.code = 0x41;
    ev.target = scene.soft.back().get();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.wm->Dispatch(&ev));
}
BENCHMARK(BM_DispatchKey)->Arg(10)->Arg(999);

} // namespace

BENCHMARK_MAIN();
