// QBC: the buffered canvas window, a real window of a preset size with a raised frame around it.
// The application's 3D view is one; its canvas draws into the back buffer and Swap presents.
#ifndef VIREO_BC_H
#define VIREO_BC_H

#include "vireo/xwindow.h"

class QGroup;

// Size presets of QBC; any other value keeps the size given to the constructor.
enum
{
    BC_768X576 = 1,
    BC_640X480 = 2,
    BC_720X576 = 3,
    BC_1280X1024 = 4,
};

class QBC : public QDraw
{
public:
    // Not yet created: the owner creates it (and can set preferences first).
    QBC(QWindow *parent, int preset, int x, int y, int width, int height);
    ~QBC() override;
    const char *ClassName() const override { return "bc"; }
    // Calls the paint callback with the window and its user pointer.
    void Paint(QRect *area) override;
    // Presents the back buffer; nothing for a view made a soft window.
    void Swap() override;

    QGroup *GetFrame() const { return frame; }
    // The size a preset gives (width and height unchanged for a preset outside 1..4).
    static void PresetSize(int preset, int &width, int &height);

protected:
    QGroup *frame;
};

#endif
