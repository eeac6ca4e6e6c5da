/*
 * Loads the settings, prints one message, then frees the settings again.
 */
#include "editor.h"
#include "settings.h"

#include "vireo/log.h"

int EditorMain()
{
    EditorLoadSettings();
    QMessage("lacquer: the editor is not assembled yet\n");
    EditorFreeSettings();
    return 0;
}
