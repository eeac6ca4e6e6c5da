#include "editor.h"

#include "vireo/log.h"

int EditorMain()
{
    QMessage("lacquer: the editor is not assembled yet\n");
    return 0;
}
