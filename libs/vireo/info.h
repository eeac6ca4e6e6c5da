// The info tree (the text format of every settings file) and the small path and timing helpers
// the rest of the library uses.
#ifndef VIREO_INFO_H
#define VIREO_INFO_H

#include "vireo/object.h"
#include "vireo/qstring.h"

// Sleeps n hundredths of a second.
void QSleep(int n);
// True when the path (through QTranslatePath) opens for binary reading.
bool QFileExists(const char *path);
// The hook every file name passes through before it is opened; unchanged on this platform.
const char *QTranslatePath(const char *path);
// The text after the last '/' or '\\' (the whole text without either); null for null.
const char *QFileNamePart(const char *path);
// The text from the last '.' on, the dot included; null when there is none. An empty text gives
// itself.
const char *QFileExtension(const char *name);

#endif
