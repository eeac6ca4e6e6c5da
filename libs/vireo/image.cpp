/*
 * Loads pictures from files or memory into the pixels of a bitmap. A name's extension picks the
 * format, the whole file is read into a QImageSource, and ReadSource hands that to the reader of
 * the format; LoadMemory joins at the last step with a type from its caller. Reads past the end of
 * a source give zeros and mark it short instead of stopping the decoder. The failure flag is set
 * by the constructors and by LoadMemory, while Load and the per-format calls report only through
 * their result.
 */
#include "vireo/image.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// The sides are bounded before they are multiplied, so huge values from a file header never reach
// the product.
bool QImageSizeOk(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= QIMAGE_MAX_SIDE && h <= QIMAGE_MAX_SIDE && w * h <= QIMAGE_MAX_PIXELS;
}

// The extension is looked for anywhere in the first 255 characters, and the order of the tests
// settles names with several: "sky.tga.png" is taken as TGA. ".JPE" also covers ".jpeg".
QImageType QImageTypeOf(const char *name)
{
    if (!name)
        return QIMAGE_UNKNOWN;
    char upper[256];
    size_t n = 0;
    // The cast matters because toupper is undefined for negative values, which plain char can give
    // for non-ASCII bytes.
    for (; n < sizeof upper - 1 && name[n]; n++)
        upper[n] = (char)toupper((unsigned char)name[n]);
    upper[n] = 0;
    if (strstr(upper, ".RGB"))
        return QIMAGE_SGI;
    if (strstr(upper, ".TGA"))
        return QIMAGE_TGA;
    if (strstr(upper, ".JPG") || strstr(upper, ".JPE"))
        return QIMAGE_JPG;
    if (strstr(upper, ".PSD"))
        return QIMAGE_PSD;
    if (strstr(upper, ".MIP"))
        return QIMAGE_MIP;
    if (strstr(upper, ".BMP"))
        return QIMAGE_BMP;
    if (strstr(upper, ".PNG"))
        return QIMAGE_PNG;
    return QIMAGE_UNKNOWN;
}

// ---- QImageSource ----

QImageSource::QImageSource() : data(nullptr), size(0), pos(0), isShort(false), owned(nullptr) {}

// Borrows the caller's memory, which must outlive the source; owned stays null, so the destructor
// frees nothing. Null data counts as empty whatever size is given.
QImageSource::QImageSource(const void *d, size_t n)
    : data((const uint8_t *)d), size(d ? n : 0), pos(0), isShort(false), owned(nullptr)
{
}

QImageSource::~QImageSource()
{
    QFree(owned);
}

bool QImageSource::LoadFile(const char *name)
{
    // The old contents go first, so a load that fails leaves an empty source rather than the
    // previous file.
    QFree(owned);
    owned = nullptr;
    data = nullptr;
    size = pos = 0;
    isShort = false;
    if (!name)
        return false;
    FILE *f = fopen(QTranslatePath(name), "rb");
    if (!f)
        return false;
    // Only regular files: a directory or a pipe has no size to read.
    if (!plat::IsRegularFile(f)) {
        fclose(f);
        return false;
    }
    long len = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        len = ftell(f);
    if (len < 0 || (int64_t)len > QIMAGE_MAX_FILE || fseek(f, 0, SEEK_SET) != 0) {
        if (len > 0)
            QWarn("QImage: '%s' is too large to read (%ld bytes)", name, len);
        fclose(f);
        return false;
    }
    // An empty file still asks for one byte, so that null can only mean a failed allocation. It
    // then loads successfully with size 0.
    owned = (uint8_t *)QMalloc(len > 0 ? (size_t)len : 1);
    if (!owned) {
        QWarn("QImage: no memory to read '%s' (%ld bytes)", name, len);
        fclose(f);
        return false;
    }
    size_t got = len > 0 ? fread(owned, 1, (size_t)len, f) : 0;
    fclose(f);
    // A file that shrank while being read is decoded as far as it goes.
    data = owned;
    size = got;
    return true;
}

// An offset equal to the size is valid and does not mark the source short; one beyond it stops at
// the end and does.
bool QImageSource::Seek(size_t offset)
{
    if (offset > size) {
        pos = size;
        isShort = true;
        return false;
    }
    pos = offset;
    return true;
}

bool QImageSource::Skip(uint64_t n)
{
    // Comparing with what is left, rather than adding to pos, keeps a huge 64-bit count from
    // wrapping. Seek(size + 1) is out of range on purpose: it moves to the end and sets the short
    // mark.
    if (n > Remaining())
        return Seek(size + 1);
    pos += (size_t)n;
    return true;
}

// Fills all n bytes of out in any case. With 4 asked for and 1 left, one byte is copied, three are
// zeroed, the position moves to the end and the result is false.
bool QImageSource::Read(void *out, size_t n)
{
    size_t have = Remaining();
    size_t take = n < have ? n : have;
    if (take)
        memcpy(out, data + pos, take);
    if (take < n) {
        memset((uint8_t *)out + take, 0, n - take);
        isShort = true;
    }
    pos += take;
    return take == n;
}

// Gives a pointer into the source's own buffer without copying, usable only while that buffer
// lives. Unlike Read it is all or nothing: a short request returns null, yet still uses up what
// was left.
const uint8_t *QImageSource::Take(size_t n)
{
    if (n > Remaining()) {
        pos = size;
        isShort = true;
        return nullptr;
    }
    const uint8_t *p = data + pos;
    pos += n;
    return p;
}

uint8_t QImageSource::U8()
{
    if (pos < size)
        return data[pos++];
    isShort = true;
    return 0;
}

// Bytes 0x34 0x12 give 0x1234. A missing second byte reads as zero, so a lone 0x34 gives 0x0034.
uint16_t QImageSource::U16LE()
{
    uint8_t b[2];
    Read(b, 2);
    return (uint16_t)(b[0] | b[1] << 8);
}

uint16_t QImageSource::U16BE()
{
    uint8_t b[2];
    Read(b, 2);
    return (uint16_t)(b[0] << 8 | b[1]);
}

uint32_t QImageSource::U32LE()
{
    uint8_t b[4];
    Read(b, 4);
    // Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a
    // signed int when shifted by 24.
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

uint32_t QImageSource::U32BE()
{
    uint8_t b[4];
    Read(b, 4);
    return (uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | (uint32_t)b[3];
}

// ---- QImage ----

QImage::QImage(const char *name, int d, int w, int h, int f)
    : QBitMap(d, w, h, f), fileName(QStrDup(name)), byteOrder(0), loadFailed(0)
{
    if (!Load(fileName)) {
        QWarn("QImage ctor: can't load '%s'", name ? name : "(null)");
        loadFailed = 1;
    }
}

// Counts as failed until LoadMemory succeeds.
QImage::QImage() : QBitMap(), fileName(nullptr), byteOrder(0), loadFailed(1) {}

QImage::~QImage()
{
    QFree(fileName);
}

bool QImage::Load(const char *name)
{
    QImageType type = QImageTypeOf(name);
    if (type == QIMAGE_UNKNOWN)
        return false;
    return ReadFile(name, type);
}

bool QImage::LoadMemory(const void *data, size_t size, QImageType type)
{
    QImageSource src(data, size);
    // The stored file name, if there is one, serves only as the label passed to the reader.
    bool ok = ReadSource(src, fileName ? fileName : "(memory)", type);
    loadFailed = ok ? 0 : 1;
    return ok;
}

bool QImage::ReadFile(const char *name, QImageType type)
{
    QImageSource src;
    if (type == QIMAGE_MIP)
        QDebug("QImage:ReadMip(%s)\n", name);
    if (!src.LoadFile(name)) {
        if (type == QIMAGE_JPG)
            printf("Can't open %s\n", name ? name : "(null)");
        return false;
    }
    return ReadSource(src, name, type);
}

bool QImage::ReadSource(QImageSource &src, const char *name, QImageType type)
{
    switch (type) {
    case QIMAGE_SGI: return ReadSGI(src, name);
    case QIMAGE_TGA: return ReadTGA(src, name);
    case QIMAGE_BMP: return ReadBMP(src, name);
    case QIMAGE_PSD: return ReadPSD(src, name);
    case QIMAGE_MIP: return ReadMIP(src, name);
    case QIMAGE_JPG: return ReadJPG(src, name);
    case QIMAGE_PNG: return ReadPNG(src, name);
    default: return false;
    }
}

// These calls fix the format themselves, so the name's extension plays no part.
bool QImage::Read(const char *name) { return ReadFile(name, QIMAGE_SGI); }
bool QImage::ReadTGA(const char *name) { return ReadFile(name, QIMAGE_TGA); }
bool QImage::ReadBMP(const char *name) { return ReadFile(name, QIMAGE_BMP); }
bool QImage::ReadPSD(const char *name) { return ReadFile(name, QIMAGE_PSD); }
bool QImage::ReadMIP(const char *name) { return ReadFile(name, QIMAGE_MIP); }
bool QImage::ReadJPG(const char *name) { return ReadFile(name, QIMAGE_JPG); }
bool QImage::ReadPNG(const char *name) { return ReadFile(name, QIMAGE_PNG); }

bool QImage::ReadPSD(QImageSource &src, const char *name)
{
    QPSD *psd = new QPSD();
    if (!psd->Parse(src) || psd->GetWidth() * psd->GetHeight() == 0) {
        QWarn("QImage: can't read PSD '%s'\n", name);
        delete psd;
        return false;
    }
    // Render draws into this bitmap, so the 32-bit pixels must exist first; a true result from
    // Alloc is not enough without mem.
    bool ok = Alloc(32, psd->GetWidth(), psd->GetHeight(), 0) && mem;
    if (ok)
        psd->Render(this);
    delete psd;
    return ok;
}
