// Small lookups the widget files share: the window manager, the default font and its height.
#ifndef VIREO_WIDGETS_INTERNAL_H
#define VIREO_WIDGETS_INTERNAL_H

#include "vireo/app.h"
#include "vireo/event.h"
#include "vireo/font.h"

inline WindowManager *WM()
{
    return QGetWindowManager();
}

inline QFont *DefaultFont()
{
    return qapp ? qapp->GetFont() : nullptr;
}

inline int FontHeight(const QFont *f)
{
    return f ? f->GetHeight() : 0;
}

#endif
