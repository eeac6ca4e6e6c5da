// The PNG reader on libpng. Every kind of PNG (palette, grey, grey with alpha, RGB, RGBA, 1 to 16
// bits, interlaced) is turned into 8-bit red, green, blue, alpha by the library's own transforms
// and decoded straight into the bitmap's rows. The bytes come from memory through one read
// callback that stops at the end of the data; the size is checked before anything is allocated.
// A library error jumps back into the step that made it, which fails: the process goes on.
#include "vireo/image.h"

#include "vireo/log.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace {

// Ancillary chunks (text, profiles) are not needed: their allocations are kept small and few so
// that a damaged file cannot ask for much memory through them.
const png_alloc_size_t PNG_MAX_CHUNK_BYTES = 1 << 22;
const png_uint_32 PNG_MAX_CACHED_CHUNKS = 128;

struct PngInput
{
    const uint8_t *data;
    size_t size;
    size_t pos;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n)
{
    PngInput *in = (PngInput *)png_get_io_ptr(png);
    if (n > in->size - in->pos)
        png_error(png, "the file ends before the picture does");
    memcpy(out, in->data + in->pos, n);
    in->pos += n;
}

// The library's message is kept for the warning the read gives; warnings (odd colour profiles,
// unknown chunks) are not worth a line each.
void OnError(png_structp png, png_const_charp message)
{
    char *why = (char *)png_get_error_ptr(png);
    snprintf(why, 128, "%s", message ? message : "damaged data");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms that give 8-bit RGBA rows; false on a library error.
bool ReadHeader(png_structp png, png_infop info, png_uint_32 &w, png_uint_32 &h)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    w = png_get_image_width(png, info);
    h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    // Palette to RGB, grey below 8 bits to 8, transparency chunks to an alpha channel.
    png_set_expand(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Opaque kinds get an alpha of 255 (after png_set_expand, which may have given them one).
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

// Decodes every row (all passes of an interlaced picture) into 'rows'; false on a library error.
bool ReadRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

} // namespace

bool QImage::ReadPNG(QImageSource &src, const char *name)
{
    if (src.Size() < 8 || png_sig_cmp(src.Data(), 0, 8) != 0) {
        QWarn("QImage:ReadPNG(); (%s) not a PNG file", name);
        return false;
    }
    char why[128] = "damaged data";
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, why, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        QWarn("QImage:ReadPNG(); (%s) out of memory", name);
        return false;
    }
    PngInput in = {src.Data(), src.Size(), 0};
    png_set_read_fn(png, &in, ReadBytes);
    png_set_user_limits(png, QIMAGE_MAX_SIDE, QIMAGE_MAX_SIDE);
    png_set_chunk_malloc_max(png, PNG_MAX_CHUNK_BYTES);
    png_set_chunk_cache_max(png, PNG_MAX_CACHED_CHUNKS);

    png_uint_32 w = 0, h = 0;
    bool ok = ReadHeader(png, info, w, h);
    if (ok && (!QImageSizeOk(w, h) || png_get_rowbytes(png, info) != (size_t)w * 4)) {
        snprintf(why, sizeof why, "unusable size %ux%u", (unsigned)w, (unsigned)h);
        ok = false;
    }
    if (ok && (!Alloc(32, (int)w, (int)h, 0) || !mem)) {
        snprintf(why, sizeof why, "out of memory");
        ok = false;
    }
    if (ok) {
        // The file's first row is the picture's top: the bitmap's last row.
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; y++)
            rows[y] = PixelAddress(0, (int)(h - 1 - y));
        ok = ReadRows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
        QWarn("QImage:ReadPNG(); (%s) %s", name, why);
    return ok;
}
