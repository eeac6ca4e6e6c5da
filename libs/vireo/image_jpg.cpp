// The JPEG reader on libjpeg (6.2 interface). A fatal library error does not end the process:
// the error exit jumps back here, the decompressor is destroyed and the read fails.
#include "vireo/image.h"

#include "vireo/log.h"
#include "vireo/qmem.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

// Progressive files may hold any number of scans, each of which costs a pass over the whole
// coefficient buffer; beyond this many the file is taken as hostile.
const int JPEG_MAX_SCANS = 1000;

struct JpegError
{
    struct jpeg_error_mgr pub;  // first, so the library's pointer is also ours
    jmp_buf jump;
};

struct JpegProgress
{
    struct jpeg_progress_mgr pub;
    const char *name;
};

// Library messages go to the standard error stream and are appended to "jpegerr.txt".
void JpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    fprintf(stderr, "%s\n", text);
    if (FILE *f = fopen("jpegerr.txt", "a")) {
        fprintf(f, "%s\n", text);
        fclose(f);
    }
}

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    longjmp(((JpegError *)cinfo->err)->jump, 1);
}

void JpegProgressMonitor(j_common_ptr cinfo)
{
    j_decompress_ptr d = (j_decompress_ptr)cinfo;
    if (d->input_scan_number > JPEG_MAX_SCANS) {
        QWarn("QImage:ReadJPG(); (%s) more than %d scans", ((JpegProgress *)cinfo->progress)->name,
              JPEG_MAX_SCANS);
        longjmp(((JpegError *)cinfo->err)->jump, 1);
    }
}

} // namespace

bool QImage::ReadJPG(QImageSource &src, const char *name)
{
    struct jpeg_decompress_struct cinfo;
    JpegError jerr;
    JpegProgress progress;
    // Set before the jump target may be taken and read after it: kept in memory.
    uint8_t *volatile row = nullptr;

    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&jerr.pub);
    jerr.pub.error_exit = JpegErrorExit;
    jerr.pub.output_message = JpegOutputMessage;
    if (setjmp(jerr.jump)) {
        jpeg_destroy_decompress(&cinfo);
        QFree(row);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = JpegProgressMonitor;
    progress.name = name;
    cinfo.progress = &progress.pub;
    jpeg_mem_src(&cinfo, src.Data(), (unsigned long)src.Size());
    jpeg_read_header(&cinfo, TRUE);

    // Refuse absurd sizes before the library allocates anything for them.
    if (!QImageSizeOk(cinfo.image_width, cinfo.image_height)) {
        QWarn("QImage:ReadJPG(); (%s) unusable size %ux%u", name, cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!Alloc(32, (int)cinfo.image_width, (int)cinfo.image_height, 0) || !mem) {
        QWarn("QImage:ReadJPG(); (%s) out of memory", name);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
#ifdef JCS_ALPHA_EXTENSIONS
    // Colour and grey pictures are decoded straight into the bitmap's rows as red, green,
    // blue, 255: the library converts and sets the alpha itself, with no row copy.
    const bool direct = cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE;
    if (direct)
        cinfo.out_color_space = JCS_EXT_RGBA;
#else
    const bool direct = false;
#endif
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.out_color_components;
    const int w = (int)cinfo.output_width;
    const int h = (int)cinfo.output_height;
    if (w != width || h != height) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (direct && comps == 4) {
        while (cinfo.output_scanline < cinfo.output_height) {
            // The first line read is the picture's top: it goes to the last bitmap row.
            JSAMPROW rows[16];
            int n = 0;
            for (; n < 16 && cinfo.output_scanline + n < cinfo.output_height; n++)
                rows[n] = PixelAddress(0, h - 1 - (int)cinfo.output_scanline - n);
            if (jpeg_read_scanlines(&cinfo, rows, (JDIMENSION)n) == 0)
                break;
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // Other colour spaces: one scan line at a time through a row buffer of the decoded width.
    row = (uint8_t *)QMalloc((size_t)w * (comps > 0 ? comps : 1));
    if (!row) {
        QWarn("QImage:ReadJPG(); (%s) out of memory", name);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (comps != 1 && comps != 3)
        QWarn("QImage:ReadJPG; unsupported number of components (%d)", comps);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        uint8_t *d = PixelAddress(0, h - (int)cinfo.output_scanline);
        const uint8_t *s = row;
        if (comps == 3) {
            for (int x = 0; x < w; x++, d += 4, s += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 255;
            }
        } else if (comps == 1) {
            for (int x = 0; x < w; x++, d += 4) {
                d[0] = d[1] = d[2] = s[x];
                d[3] = 255;
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    QFree(row);
    row = nullptr;
    return true;
}
