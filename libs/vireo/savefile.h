// Saving the whole contents of a file by name, without changing what the name is: a regular file
// is replaced atomically, anything else is written where it stands.
#ifndef VIREO_SAVEFILE_H
#define VIREO_SAVEFILE_H

#include <cstddef>

// Makes 'size' bytes the contents of the file 'path' names. Returns false when they could not
// all be written; errno tells why.
//  - Symbolic links are followed to the path they name, also when nothing is there yet (the
//    file is created at that path) and across chains of links; the links stay links.
//  - A regular file with one name, or a new file, gets the bytes through a temporary file in
//    its folder that then replaces it in one rename: an interrupted or failed save leaves the
//    old contents. The replacement keeps the old file's permissions and, where allowed, owner.
//  - A regular file with more than one name (hard links) is rewritten in place, so every name
//    shows the new contents; so is a file whose folder does not take a temporary file but which
//    itself may be written.
//  - Anything that is not a regular file (a FIFO, a device) is written in place and never
//    replaced. A FIFO that nobody reads fails at once rather than waiting for a reader.
//  - A regular file the user may not write is refused (EACCES) rather than replaced; one
//    without write permission in its mode is refused for the superuser too.
bool QSaveFile(const char *path, const void *data, size_t size);

#endif
