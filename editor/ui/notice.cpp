#include "notice.h"

#include "vireo/app.h"
#include "vireo/dialog.h"
#include "vireo/log.h"

#include <cstdarg>
#include <cstdio>

void EditorNotice(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    QError("%s", text);
    // On screen: a message box on the root window until the user answers it.
    if (qapp && qapp->GetShell())
        QShowMessage(qapp->GetShell(), "Lacquer", text);
}
