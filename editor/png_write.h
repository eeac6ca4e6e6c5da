// Writing a picture as a PNG file.
#ifndef EDITOR_PNG_WRITE_H
#define EDITOR_PNG_WRITE_H

#include <cstdint>

// Writes width x height RGBA pixels, rows bottom-up as GL reads them, as an 8-bit RGB PNG
// (alpha dropped: the view is opaque). False with a message in the log when the file cannot be
// written; a partly written file is removed.
bool WritePNG(const char *path, const uint8_t *rgba, int width, int height);

#endif
