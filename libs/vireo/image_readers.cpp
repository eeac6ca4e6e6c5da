// The SGI RGB, TGA, BMP and MIP readers. Each decodes from a bounded QImageSource: header
// sizes are checked before the bitmap is allocated, run-length packets are clipped to their
// row, and a file that ends before its picture does is reported, never decoded from bytes that
// are not there.
#include "vireo/image.h"

#include "vireo/log.h"

#include <cstring>

namespace {

inline uint16_t Get16(const uint8_t *p, bool bigEndian)
{
    return bigEndian ? (uint16_t)(p[0] << 8 | p[1]) : (uint16_t)(p[0] | p[1] << 8);
}

inline uint32_t Get32LE(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline uint32_t Get32(const uint8_t *p, bool bigEndian)
{
    return bigEndian ? (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3]
                     : Get32LE(p);
}

// Converts n file pixels of bpp bytes (blue, green, red[, alpha]) to red, green, blue, alpha.
inline void BGRToRGBA(uint8_t *d, const uint8_t *s, int n, int bpp)
{
    if (bpp == 4) {
        for (int i = 0; i < n; i++, d += 4, s += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
    } else {
        for (int i = 0; i < n; i++, d += 4, s += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 255;
        }
    }
}

} // namespace

// ---- SGI RGB ----

bool QImage::ReadSGI(QImageSource &src, const char *name)
{
    const uint8_t *h = src.Seek(0) ? src.Take(108) : nullptr;
    if (!h) {
        QWarn("QImage::Read: (%s) file too short for an SGI header", name);
        return false;
    }
    // The magic 474 read big-endian marks a big-endian file; anything else is taken as
    // little-endian (the order this library's own writer uses).
    bool be = Get16(h, true) == 474;
    byteOrder = be ? 1 : 0;
    int storage = Get16(h + 2, be) >> 8;
    int w = Get16(h + 6, be);
    int ht = Get16(h + 8, be);
    int chans = Get16(h + 10, be);
    if (w > 4096)
        return false;
    if (!QImageSizeOk(w, ht)) {
        QWarn("QImage::Read: (%s) unusable size %dx%d", name, w, ht);
        return false;
    }
    // A picture with no channels has no data: its size alone would make a tiny file fill
    // a large bitmap.
    if (chans == 0) {
        QWarn("QImage::Read: (%s) has no channels", name);
        return false;
    }
    if (!Alloc(32, w, ht, flags))
        return false;
    if (!mem)
        return false;

    const uint8_t *data = src.Data();
    const size_t size = src.Size();
    const int used = chans < 4 ? chans : 4;
    bool damaged = false;

    if (storage == 1) {
        // Two tables of height x channels 32-bit entries follow the header: row start offsets
        // (from the start of the file) and row lengths. They are used in place.
        uint64_t entries = (uint64_t)ht * chans;
        if (512 + entries * 8 > size) {
            QWarn("QImage::Read: (%s) row tables run past the end of the file", name);
            return false;
        }
        const uint8_t *starts = data + 512;
        for (int k = 0; k < used; k++) {
            for (int y = 0; y < ht; y++) {
                uint8_t *row = PixelAddress(0, y) + k;
                uint32_t start = Get32(starts + ((size_t)k * ht + y) * 4, be);
                if (start >= size) {
                    damaged = true;
                    continue;
                }
                const uint8_t *p = data + start;
                const uint8_t *end = data + size;
                int x = 0;
                // A row ends at a zero count; values past the row's width are dropped and the
                // row is left once it is full, so no row can make the decoder scan the file.
                while (x < w) {
                    if (p >= end) {
                        damaged = true;
                        break;
                    }
                    uint8_t c = *p++;
                    int count = c & 0x7F;
                    if (!count)
                        break;
                    int n = count < w - x ? count : w - x;
                    if (c & 0x80) {
                        if ((size_t)(end - p) < (size_t)n) {
                            n = (int)(end - p);
                            damaged = true;
                        }
                        for (int i = 0; i < n; i++)
                            row[(size_t)(x + i) * 4] = p[i];
                        p += count < end - p ? count : end - p;
                    } else {
                        if (p >= end) {
                            damaged = true;
                            break;
                        }
                        uint8_t v = *p++;
                        for (int i = 0; i < n; i++)
                            row[(size_t)(x + i) * 4] = v;
                    }
                    x += n;
                }
            }
        }
    } else {
        // Plain storage: one plane per channel, each holding the rows bottom first.
        for (int k = 0; k < used && !damaged; k++) {
            for (int y = 0; y < ht; y++) {
                uint64_t off = 512 + ((uint64_t)k * ht + y) * w;
                if (off + w > size) {
                    damaged = true;
                    break;
                }
                const uint8_t *s = data + off;
                uint8_t *d = PixelAddress(0, y) + k;
                for (int x = 0; x < w; x++)
                    d[(size_t)x * 4] = s[x];
            }
        }
    }
    // Channels the file does not have are full: a 3-channel picture is opaque.
    for (int k = used; k < 4; k++) {
        uint8_t *d = mem + k;
        for (size_t i = 0, n = (size_t)w * ht; i < n; i++)
            d[i * 4] = 255;
    }
    if (damaged) {
        QWarn("QImage::Read: (%s) file is damaged or ends early", name);
        return false;
    }
    return true;
}

// ---- TGA ----

bool QImage::ReadTGA(QImageSource &src, const char *name)
{
    const uint8_t *h = src.Seek(0) ? src.Take(18) : nullptr;
    if (!h) {
        QWarn("QImage:ReadTGA(); (%s) file too short for a TGA header", name);
        return false;
    }
    int idLength = h[0];
    int cmapType = h[1];
    int type = h[2];
    int w = (int16_t)Get16(h + 12, false);
    int ht = (int16_t)Get16(h + 14, false);
    int pixDepth = h[16];
    int desc = h[17];
    if (idLength != 0) {
        QWarn("QImage:ReadTGA(); ID included in file is not supported");
        return false;
    }
    if (w > 4096) {
        QWarn("QImage:ReadTGA(); too wide");
        return false;
    }
    if (cmapType != 0) {
        QWarn("QImage:ReadTGA(); colormap is not supported");
        return false;
    }
    if (!QImageSizeOk(w, ht)) {
        QWarn("QImage:ReadTGA(); (%s) unusable size %dx%d", name, w, ht);
        return false;
    }
    if (!Alloc(32, w, ht, flags) || !mem) {
        QWarn("QImage:ReadTGA(); out of memory");
        return false;
    }
    const bool topDown = (desc & 0x20) != 0;
    bool isShort = false;

    if (type == 3 && pixDepth == 8) {
        for (int i = 0; i < ht; i++) {
            const uint8_t *s = src.Take((size_t)w);
            if (!s) {
                isShort = true;
                break;
            }
            uint8_t *d = PixelAddress(0, topDown ? ht - 1 - i : i);
            for (int x = 0; x < w; x++, d += 4)
                d[0] = d[1] = d[2] = d[3] = s[x];
        }
    } else if (type == 2 && (pixDepth == 24 || pixDepth == 32)) {
        const int bpp = pixDepth / 8;
        for (int i = 0; i < ht; i++) {
            const uint8_t *s = src.Take((size_t)w * bpp);
            if (!s) {
                isShort = true;
                break;
            }
            BGRToRGBA(PixelAddress(0, topDown ? ht - 1 - i : i), s, w, bpp);
        }
    } else if (type == 10 && (pixDepth == 24 || pixDepth == 32)) {
        if (pixDepth == 24)
            QDebug("  ReadTGA: 24-bit compressed\n");
        const int bpp = pixDepth / 8;
        // Each row is decoded on its own: a packet running past the row's end has its extra
        // pixels dropped, they do not carry over to the next row.
        for (int i = 0; i < ht && !isShort; i++) {
            uint8_t *d = PixelAddress(0, topDown ? ht - 1 - i : i);
            int x = 0;
            while (x < w) {
                if (src.AtEnd()) {
                    isShort = true;
                    break;
                }
                uint8_t ph = src.U8();
                int count = (ph & 0x7F) + 1;
                int n = count < w - x ? count : w - x;
                if (ph & 0x80) {
                    const uint8_t *s = src.Take((size_t)bpp);
                    if (!s) {
                        isShort = true;
                        break;
                    }
                    uint8_t px[4] = {s[2], s[1], s[0], (uint8_t)(bpp == 4 ? s[3] : 255)};
                    uint8_t *o = d + (size_t)x * 4;
                    for (int k = 0; k < n; k++, o += 4)
                        memcpy(o, px, 4);
                } else {
                    size_t avail = src.Remaining() / bpp;
                    if ((size_t)count > avail) {
                        // Keep the whole pixels that are there, then stop.
                        if ((size_t)n > avail)
                            n = (int)avail;
                        BGRToRGBA(d + (size_t)x * 4, src.Take((size_t)n * bpp), n, bpp);
                        isShort = true;
                        break;
                    }
                    BGRToRGBA(d + (size_t)x * 4, src.Take((size_t)count * bpp), n, bpp);
                }
                x += n;
            }
        }
    } else {
        QWarn("QImage:ReadTGA(); no image loader for type %d, pixDepth %d", type, pixDepth);
        return true;
    }
    if (isShort) {
        QWarn("QImage:ReadTGA(); (%s) file ends before the picture does", name);
        return false;
    }
    return true;
}

// ---- BMP ----

bool QImage::ReadBMP(QImageSource &src, const char *name)
{
    const uint8_t *h = src.Seek(0) ? src.Take(54) : nullptr;
    if (!h) {
        QWarn("QImage:ReadBMP(); (%s) file too short for a BMP header", name);
        return false;
    }
    uint32_t dataOffset = Get32LE(h + 10);
    int32_t w = (int32_t)Get32LE(h + 18);
    int32_t ht = (int32_t)Get32LE(h + 22);
    int bits = Get16(h + 28, false);
    uint32_t compression = Get32LE(h + 30);
    // A negative height marks rows stored top-down.
    bool topDown = ht < 0;
    int64_t rows = topDown ? -(int64_t)ht : ht;
    if (!QImageSizeOk(w, rows)) {
        QWarn("QImage:ReadBMP(); (%s) unusable size %dx%lld", name, (int)w, (long long)rows);
        return false;
    }
    if (!Alloc(32, w, (int)rows, 0) || !mem) {
        QWarn("QImage:ReadBMP(); (%s) out of memory", name);
        return false;
    }
    if ((bits != 24 && bits != 8) || compression != 0) {
        QWarn("QImage:ReadBMP(); unsupported #bits (%d) or compression (%d)", bits, (int)compression);
        return true;
    }
    const int bpp = bits / 8;
    const uint64_t stride = ((uint64_t)w * bpp + 3) & ~(uint64_t)3;
    const uint8_t *data = src.Data();
    const size_t size = src.Size();
    for (int64_t i = 0; i < rows; i++) {
        // The last row may lack its padding; only its pixels need to be there.
        uint64_t off = dataOffset + (uint64_t)i * stride;
        if (off + (uint64_t)w * bpp > size) {
            QWarn("QImage:ReadBMP(); (%s) file ends before the picture does", name);
            return false;
        }
        const uint8_t *s = data + off;
        uint8_t *d = PixelAddress(0, (int)(topDown ? rows - 1 - i : i));
        if (bpp == 3) {
            BGRToRGBA(d, s, w, 3);
        } else {
            // 8-bit pictures use the index itself as the grey level.
            for (int x = 0; x < w; x++, d += 4) {
                d[0] = d[1] = d[2] = s[x];
                d[3] = 255;
            }
        }
    }
    return true;
}

// ---- MIP ----

namespace {

// Reads a 76-byte colour map block into 16 red, green, blue, alpha entries.
bool ReadMipColorMap(QImageSource &src, uint8_t cmap[16][4])
{
    src.Skip(8);
    uint32_t size = src.U32LE();
    if (src.IsShort())
        return true;  // reported by the caller as a truncated header
    if (size != 64) {
        QWarn("MIP with CMAP size!=64; unexpected");
        return false;
    }
    uint8_t e[64];
    src.Read(e, 64);
    for (int i = 0; i < 16; i++) {
        cmap[i][0] = e[i * 4 + 2];
        cmap[i][1] = e[i * 4 + 1];
        cmap[i][2] = e[i * 4 + 0];
        cmap[i][3] = e[i * 4 + 3];
    }
    return true;
}

} // namespace

bool QImage::ReadMIP(QImageSource &src, const char *name)
{
    uint8_t block[13];
    src.Seek(0);
    src.Read(block, 12);
    if (memcmp(block, "PIM ", 4) != 0) {
        QWarn("MIP image doesn't have correct header");
        return false;
    }
    src.Read(block, 13);
    int cmapFlag = block[12];
    src.Skip(12 + 7);
    uint8_t cmap[16][4];
    bool haveMap = false;
    if (cmapFlag == 0 || cmapFlag == 1) {
        if (!ReadMipColorMap(src, cmap))
            return false;
        haveMap = true;
    }
    src.Skip(12);
    src.Read(block, 13);
    int pixType = block[12];
    int32_t w = (int32_t)src.U32LE();
    int32_t ht = (int32_t)src.U32LE();
    src.U32LE();  // bytes per row: rows are (width + 1) / 2 bytes whatever it says
    src.Skip(3);
    if (pixType == 2) {
        if (!ReadMipColorMap(src, cmap))
            return false;
        haveMap = true;
    }
    src.Skip(12);
    if (src.IsShort()) {
        QWarn("QImage:ReadMIP(%s) header is truncated", name);
        return false;
    }
    if (pixType > 2) {
        QWarn("MIP type %d not yet supported", pixType);
        return false;
    }
    if (!haveMap) {
        // No colour map in the file: the nibbles are shown as opaque grey levels.
        QWarn("QImage:ReadMIP(%s) has no colour map; using grey levels", name);
        for (int i = 0; i < 16; i++) {
            cmap[i][0] = cmap[i][1] = cmap[i][2] = (uint8_t)(i * 17);
            cmap[i][3] = 255;
        }
    }
    if (!QImageSizeOk(w, ht)) {
        QWarn("QImage:ReadMIP(%s) unusable size %dx%d", name, (int)w, (int)ht);
        return false;
    }
    const size_t stride = ((size_t)w + 1) / 2;
    const uint8_t *pix = src.Take(stride * (size_t)ht);
    if (!pix) {
        QWarn("QImage:ReadMIP(%s) pixel data is truncated", name);
        return false;
    }
    if (!Alloc(32, w, ht, 0) || !mem) {
        QWarn("QImage:ReadMIP(%s) out of memory", name);
        return false;
    }
    for (int r = 0; r < ht; r++) {
        const uint8_t *s = pix + (size_t)r * stride;
        uint8_t *d = PixelAddress(0, ht - 1 - r);
        for (int x = 0; x < w; x++, d += 4) {
            int n = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
            memcpy(d, cmap[n], 4);
        }
    }
    return true;
}
