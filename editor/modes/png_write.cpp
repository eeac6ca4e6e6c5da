// PNG output through libpng, which reports errors by a long jump back into EncodeImage.
#include "png_write.h"

#include "vireo/savefile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// libpng's output goes into memory; the file is written whole once the picture is complete.
static void AppendBytes(png_structp png, png_bytep data, png_size_t size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    // No exception may cross libpng's C frames: a failed allocation ends the encoding its way.
    bool full = false;
    try {
        out->insert(out->end(), data, data + size);
    } catch (const std::bad_alloc &) {
        full = true;
    }
    if (full)
        png_error(png, "out of memory"); // outside the handler: the jump leaves nothing behind
}

static void FlushNothing(png_structp)
{}

// The header and the rows; false when libpng gave up. Nothing is changed after setjmp that the
// error path reads.
static bool EncodeImage(png_structp png, png_infop info, std::vector<uint8_t> *out, const uint8_t *rgba, int width,
                        int height, uint8_t *row)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        // Top row first; GL rows are bottom-up.
        const uint8_t *src = rgba + (size_t)(height - 1 - y) * (size_t)width * 4;
        for (int x = 0; x < width; x++) {
            row[(size_t)x * 3 + 0] = src[x * 4 + 0];
            row[(size_t)x * 3 + 1] = src[x * 4 + 1];
            row[(size_t)x * 3 + 2] = src[x * 4 + 2];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

bool WritePNG(const char *path, const uint8_t *rgba, int width, int height, std::string &why)
{
    if (!path || !*path || !rgba || width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        why = "no pixels";
        return false;
    }
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> row((size_t)width * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && EncodeImage(png, info, &bytes, rgba, width, height, row.data());
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (!ok) {
        why = "the picture could not be encoded";
        return false;
    }
    // A failed save leaves whatever the name held before, never a part of the new picture.
    errno = 0;
    if (!QSaveFile(path, bytes.data(), bytes.size())) {
        why = errno ? strerror(errno) : "write failed";
        return false;
    }
    return true;
}
