// The token test on extension strings. The extension entry points are declared in vireo/gl.h.
#ifndef RENDER_EXTENSIONS_H
#define RENDER_EXTENSIONS_H

#include "vireo/gl.h"

// Whether name occurs in extList as a whole space-separated token. A name that is empty or
// contains a space never does; a null list holds nothing.
bool DExtensionInList(const char *extList, const char *name);

#endif
