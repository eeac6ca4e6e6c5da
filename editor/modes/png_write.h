// Writing a picture as a PNG file.
#ifndef EDITOR_PNG_WRITE_H
#define EDITOR_PNG_WRITE_H

#include <cstdint>
#include <string>

// Writes width x height RGBA pixels, rows bottom-up as GL reads them, as an 8-bit RGB PNG
// (alpha dropped: the view is opaque). The file is replaced in one step once the whole picture
// is encoded. False with the reason in 'why' when it cannot be written; the file is then as it
// was. The caller tells the user.
bool WritePNG(const char *path, const uint8_t *rgba, int width, int height, std::string &why);

#endif
