// QCanvas: the 2D drawing surface every drawable owns.
#ifndef VIREO_CANVAS_H
#define VIREO_CANVAS_H

#include "vireo/object.h"

// Colour codes of the canvas palette.
enum
{
    PX_WHITE = 0,
    PX_BLACK = 1,
    PX_LIGHTGREY = 2,
    PX_GREY = 3,
    PX_DARKGREY = 4,
    PX_RED = 5,
};

class QCanvas : public QObject
{
public:
    const char *ClassName() const override { return "canvas"; }
};

#endif
