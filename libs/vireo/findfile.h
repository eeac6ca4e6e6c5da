// Finding the file a name stands for when the name differs from it in letter case or in its
// folder separators. Mods are made on Windows, where "Earth.JPG" opens "earth.jpg" and '\'
// separates folders; on other systems such a name would miss the file.
#ifndef VIREO_FINDFILE_H
#define VIREO_FINDFILE_H

#include <string>

// The regular file 'name' stands for. When the name opens as it is, 'found' is the name itself;
// otherwise '\' and '/' both separate folders and each folder and the file are matched ignoring
// the case of ASCII letters (of several matches the first in byte order). 'found' keeps the form
// of 'name' (relative stays relative), with '/' separators. False when no file matches.
bool QFindFile(const char *name, std::string &found);

// The name to open for 'name': the file QFindFile found, with a warning naming both forms when
// they differ ('what' starts it: "Map", "Material texture"); the name itself when nothing
// matches, so the caller's own message for a missing file names what was asked for.
std::string QResolveFileName(const char *name, const char *what);

#endif
