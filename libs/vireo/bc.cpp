// The buffered canvas window: a real window of a preset size, framed by a raised group outline
// drawn on its parent.
#include "vireo/bc.h"

#include "vireo/app.h"
#include "vireo/log.h"
#include "vireo/widgets.h"

#include <cstdlib>
#include <cstring>

namespace {

// Marks every item of the application's gel list for redrawing.
void MarkGels(QDraw *, void *)
{
    if (qapp && qapp->GetGelList())
        qapp->GetGelList()->MarkAll();
}

} // namespace

void QBC::PresetSize(int preset, int &width, int &height)
{
    switch (preset) {
    case BC_768X576: width = 768; height = 576; break;
    case BC_640X480: width = 640; height = 480; break;
    case BC_720X576: width = 720; height = 576; break;
    case BC_1280X1024: width = 1280; height = 1024; break;
    default: break;
    }
}

QBC::QBC(QWindow *parent, int preset, int x, int y, int width, int height)
    : QDraw(parent, x, y, 640, 480), frame(nullptr)
{
    const char *bugs = getenv("QBUGS");
    if (bugs && strstr(bugs, "ONEGL")) {
        // For hardware with a single OpenGL context: draw into the parent's native window.
        QWarn("QBC: Soft window for Banshee!\n");
        MakeSoftWindow();
    }
    PresetSize(preset, width, height);
    Size(width, height);
    frame = new QGroup(parent, QRect(x - 2, y - 2, width + 4, height + 4), nullptr);
    SetEventMask(7);
    SetPaintCallback(MarkGels, this);
}

QBC::~QBC()
{
    delete frame;
}

void QBC::Paint(QRect *)
{
    if (paintProc)
        paintProc(this, paintUser);
}

void QBC::Swap()
{
    if (!IsRealX())
        return;
    if (xwindow)
        xwindow->Swap();
}
