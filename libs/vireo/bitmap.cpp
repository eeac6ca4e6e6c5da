/*
 * Holds 32-bit pictures in memory, edits them and writes them out as SGI or TGA files. Alloc sets
 * the geometry and the pixel block together, and Free undoes it according to one ownership flag,
 * so the other methods start by testing the block and the depth. SetPixel and CopyRect take y from
 * the top and flip it, while the writers walk the rows in memory order, bottom row first. Write
 * translates the path and hands over to a format writer, which sends its bytes through
 * CheckedWriter and returns what Close reports.
 */
#include "vireo/bitmap.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/qmem.h"

#include <cstdio>
#include <cstring>
#include <vector>

// ---- QColor ----

QColor::QColor(int r, int g, int b, int a) : value(0)
{
    Set(r, g, b, a);
}

QColor::QColor(uint32_t v) : value(v) {}

QColor::~QColor() {}

// For example, Set(0, 256, 0, 0) gives 0x01000000, which reads back as red 1 and green 0.
void QColor::Set(int r, int g, int b, int a)
{
    // Components are not masked: a value above 255 spills into its neighbour, as the packed
    // word has always been built.
    value = ((uint32_t)r << 24) + ((uint32_t)g << 16) + ((uint32_t)b << 8) + (uint32_t)a;
}

void QColor::SetFrom(const QColor *other)
{
    if (other)
        value = other->value;
}

// ---- QBitMap ----

QBitMap::QBitMap(int d, int w, int h, int f)
    : flags(f), depth(d), width(w), height(h), mem(nullptr), bufferSize(0)
{
    // mem has to be null by now, because Alloc begins with Free. A constructor cannot pass on
    // Alloc's result, so a caller that needs the block tests GetBuffer.
    if (d && w && h)
        Alloc(d, w, h, f);
}

QBitMap::~QBitMap()
{
    Free();
}

bool QBitMap::Alloc(int d, int w, int h, int f, void *pixels)
{
    // Free must run while flags still describes the old block; storing the new flags first could
    // release a block that belongs to the caller, or leak an owned one.
    Free();
    depth = d;
    width = w;
    height = h;
    flags = f;
    bufferSize = 0;
    // The byte size is computed in 64 bits and refused when a size is negative or it does not
    // fit in memory, so a hostile header can never wrap it around to a small block.
    uint64_t bytesPerPixel = d > 0 ? ((uint64_t)d + 7) / 8 : 0;
    bool sane = d >= 0 && w >= 0 && h >= 0;
    // Depth is rounded up to whole bytes: 15 bits take 2 bytes a pixel, and 640 x 480 at depth 32
    // takes 1,228,800 bytes.
    uint64_t size = sane ? (uint64_t)w * bytesPerPixel * (uint64_t)h : 0;
    if (!sane || size > (uint64_t)PTRDIFF_MAX) {
        QWarn("QBitMap::Alloc() failed on %dx%d, depth %d, flags %d\n", w, h, d, f);
        // The requested geometry stays stored although mem is null, so callers go by the return
        // value and not by the width.
        return false;
    }
    bufferSize = (size_t)size;
    if (pixels) {
        // The adopted block is used in place, without a copy, so the caller must keep it alive for
        // as long as the bitmap uses it.
        mem = (uint8_t *)pixels;
        flags |= QBMF_NOTOWNED;
        return true;
    }
    // A block allocated here is always the bitmap's own, whatever flags the caller passed.
    flags &= ~QBMF_NOTOWNED;
    if (bufferSize == 0)
        return true;
    mem = (uint8_t *)QCalloc(bufferSize);
    if (!mem) {
        QWarn("QBitMap::Alloc() failed on %dx%d, depth %d, flags %d\n", w, h, d, f);
        return false;
    }
    return true;
}

void QBitMap::Free()
{
    if (mem && !(flags & QBMF_NOTOWNED))
        QFree(mem);
    // With mem null, a second Free, such as the destructor's after an explicit one, releases
    // nothing.
    mem = nullptr;
    bufferSize = 0;
    depth = 0;
    width = 0;
    height = 0;
}

void QBitMap::Clear()
{
    // The size at four bytes a pixel is capped at the block: a 10 x 10 picture of depth 8 clears
    // 100 bytes, not 400.
    if (mem && width > 0 && height > 0)
        memset(mem, 0, (size_t)width * height * 4 <= bufferSize ? (size_t)width * height * 4 : bufferSize);
}

void QBitMap::SetPixel(int x, int y, const QColor *color)
{
    if (!mem || !color || depth != 32 || x < 0 || y < 0 || x >= width || y >= height)
        return;
    uint32_t v = color->GetValue();
    // Flips y to the bottom-up rows: in a picture 480 high, y 0 is memory row 479.
    uint8_t *p = PixelAddress(x, height - 1 - y);
    // Shifts put red first in memory whatever the byte order of the machine; copying the packed
    // word would not.
    p[0] = (uint8_t)(v >> 24);
    p[1] = (uint8_t)(v >> 16);
    p[2] = (uint8_t)(v >> 8);
    p[3] = (uint8_t)v;
}

void QBitMap::CopyRect(QBitMap *src, int sx, int sy, int w, int h, int dx, int dy)
{
    if (!src || !src->mem || !mem || src->depth != 32 || depth != 32)
        return;
    // Clip the block to the source, then to the destination, moving both corners together.
    int64_t x0 = sx, y0 = sy, x1 = dx, y1 = dy, bw = w, bh = h;
    // A corner moved on one side moves on the other too, which keeps the pixels paired: sx -3, w
    // 10, dx 5 becomes source column 0, width 7, destination column 8.
    if (x0 < 0) { bw += x0; x1 -= x0; x0 = 0; }
    if (y0 < 0) { bh += y0; y1 -= y0; y0 = 0; }
    if (x1 < 0) { bw += x1; x0 -= x1; x1 = 0; }
    if (y1 < 0) { bh += y1; y0 -= y1; y1 = 0; }
    // The low edges are settled by now, so cutting the far edges only shortens the block. A block
    // wholly outside ends up zero or negative and is dropped below.
    if (x0 + bw > src->width) bw = src->width - x0;
    if (y0 + bh > src->height) bh = src->height - y0;
    if (x1 + bw > width) bw = width - x1;
    if (y1 + bh > height) bh = height - y1;
    if (bw <= 0 || bh <= 0)
        return;
    // Block row i from its bottom lives in memory row (height - y - h + i) of each bitmap.
    int64_t srow = src->height - y0 - bh;
    // With a source 100 high, y0 10 and bh 20, srow is 70: memory rows 70 to 89 hold the block,
    // and its top line is row 89.
    int64_t drow = height - y1 - bh;
    for (int64_t i = 0; i < bh; i++) {
        const uint8_t *s = src->PixelAddress((int)x0, (int)(srow + i));
        uint8_t *d = PixelAddress((int)x1, (int)(drow + i));
        memmove(d, s, (size_t)bw * 4);
    }
}

bool QBitMap::HasAlpha() const
{
    if (!mem || depth != 32)
        return false;
    // Widening before the multiplication keeps a large pixel count from overflowing int.
    size_t n = (size_t)width * height;
    for (size_t i = 0; i < n; i++)
        if (mem[i * 4 + 3] != 255)
            return true;
    return false;
}

int QBitMap::KeyMagenta()
{
    if (!mem || depth != 32)
        return 0;
    int changed = 0;
    size_t n = (size_t)width * height;
    for (size_t i = 0; i < n; i++) {
        uint8_t *p = mem + i * 4;
        // The match is exact, so 254,0,255 stays. Alpha is zeroed as well, so HasAlpha is true
        // once a pixel has been changed.
        if (p[0] == 255 && p[1] == 0 && p[2] == 255) {
            p[0] = p[1] = p[2] = p[3] = 0;
            changed++;
        }
    }
    return changed;
}

bool QBitMap::Write(const char *name, int format)
{
    if (!name)
        return false;
    switch (format) {
    case QBM_WRITE_SGI:
        // Only Write translates the path; WriteTGA called directly opens the name as given.
        return WriteSGI(QTranslatePath(name));
    case QBM_WRITE_TGA32:
    case QBM_WRITE_TGAGREY:
        return WriteTGA(QTranslatePath(name), format);
    default:
        return false;
    }
}

namespace {

// A file being written: every write and the close are checked, so a full disk or a failing
// device is reported instead of passing for success.
class CheckedWriter
{
public:
    // A failed open leaves ok false, so Close returns false without printing the write message.
    CheckedWriter(const char *n, const char *who) : name(n), caller(who), f(fopen(n, "wb")), ok(f != nullptr) {}
    ~CheckedWriter() { Close(); }
    bool IsOpen() const { return f != nullptr; }
    void Write(const void *p, size_t n)
    {
        // After the first failure further writes are skipped and ok stays false, so callers need
        // to test only Close.
        if (ok && n && fwrite(p, 1, n, f) != n)
            ok = false;
    }
    bool Close()
    {
        // Lets the destructor follow an explicit Close: the file is not closed twice and the first
        // result is kept.
        if (!f)
            return ok;
        // Buffered bytes may reach the disk only here, so a full disk can first show up in fclose.
        if (fclose(f) != 0)
            ok = false;
        f = nullptr;
        if (!ok) {
            QError("%s; write to '%s' failed", caller, name);
        }
        return ok;
    }

private:
    // Both strings are kept as pointers and must outlive the writer, since Close prints them.
    const char *name;
    const char *caller;
    // Must stay declared before ok, whose initial value is computed from it.
    FILE *f;
    bool ok;
};

void Put16LE(uint8_t *p, uint32_t v)
{
    // Low byte first: 640 is 0x0280 and is stored as 0x80, 0x02.
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void Put32LE(uint8_t *p, uint32_t v)
{
    Put16LE(p, v);
    Put16LE(p + 2, v >> 16);
}

} // namespace

bool QBitMap::WriteTGA(const char *fname, int format)
{
    if (width > QBM_MAX_WRITE_WIDTH) {
        QError("QBitMap:WriteTGA(); image too wide");
        return false;
    }
    if (format != QBM_WRITE_TGA32 && format != QBM_WRITE_TGAGREY) {
        QError("QBitMap::WriteTGA() unsupported format %d", format);
        return false;
    }
    // The header holds 16-bit sizes, and there must be 32-bit pixels to write.
    if (!fname || height > 65535 || width < 0 || height < 0 || depth != 32 || (!mem && width && height)) {
        QError("QBitMap:WriteTGA(); no 32-bit picture to write");
        return false;
    }
    CheckedWriter out(fname, "QBitMap:WriteTGA()");
    if (!out.IsOpen())
        return false;
    uint8_t header[18] = {0};
    // TGA image type: 2 is uncompressed true colour, 3 uncompressed grey.
    header[2] = format == QBM_WRITE_TGA32 ? 2 : 3;
    Put16LE(header + 12, (uint32_t)width);
    Put16LE(header + 14, (uint32_t)height);
    header[16] = format == QBM_WRITE_TGA32 ? 32 : 8;
    // The low four bits give 8 alpha bits. Bit 5 is clear, which means a bottom-left origin, so
    // rows go out in memory order without a flip.
    header[17] = 8;
    out.Write(header, sizeof header);
    std::vector<uint8_t> row((size_t)width * 4);
    for (int y = 0; y < height; y++) {
        const uint8_t *p = PixelAddress(0, y);
        if (format == QBM_WRITE_TGA32) {
            for (int x = 0; x < width; x++, p += 4) {
                // TGA stores blue, green, red, alpha, so red and blue change places.
                row[x * 4 + 0] = p[2];
                row[x * 4 + 1] = p[1];
                row[x * 4 + 2] = p[0];
                row[x * 4 + 3] = p[3];
            }
            out.Write(row.data(), (size_t)width * 4);
        } else {
            for (int x = 0; x < width; x++, p += 4)
                row[x] = p[0];
            out.Write(row.data(), (size_t)width);
        }
    }
    return out.Close();
}

bool QBitMap::WriteSGI(const char *fname)
{
    if (width > QBM_MAX_WRITE_WIDTH) {
        QError("QBitMap:Write; image too wide");
        return false;
    }
    if (!fname || height > 65535 || width < 0 || height < 0 || depth != 32 || (!mem && width && height)) {
        QError("QBitMap:Write; no 32-bit picture to write");
        return false;
    }
    CheckedWriter out(fname, "QBitMap:Write");
    if (!out.IsOpen())
        return false;
    // Header numbers are little-endian; the reader recognises that order from the magic.
    uint8_t header[512] = {0};
    // 474 is the SGI magic number. After it come the storage word, three dimensions, width, height
    // and four channels, then the lowest and highest pixel values.
    Put16LE(header + 0, 474);
    Put16LE(header + 2, 1);
    Put16LE(header + 4, 3);
    Put16LE(header + 6, (uint32_t)width);
    Put16LE(header + 8, (uint32_t)height);
    Put16LE(header + 10, 4);
    Put32LE(header + 12, 0);
    Put32LE(header + 16, 255);
    Put32LE(header + 20, 0);
    // At most 79 characters go into the 80-byte name field, so the zeroed last byte still ends a
    // longer name.
    strncpy((char *)header + 24, fname, 79);
    Put32LE(header + 104, 0);
    out.Write(header, sizeof header);
    std::vector<uint8_t> row((size_t)width);
    // SGI files keep the channels apart: all red rows, then green, blue and alpha. k is the byte
    // offset of the channel within a pixel, and the file comes to 512 + width * height * 4 bytes.
    for (int k = 0; k < 4; k++)
        for (int y = 0; y < height; y++) {
            const uint8_t *p = PixelAddress(0, y) + k;
            for (int x = 0; x < width; x++, p += 4)
                row[x] = *p;
            out.Write(row.data(), (size_t)width);
        }
    return out.Close();
}
