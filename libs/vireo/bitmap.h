// In-memory pictures and colours. Every picture of the system is 32-bit: red, green, blue, alpha
// bytes per pixel, rows stored bottom-up (the first row in memory is the picture's bottom row,
// the order glTexImage2D, glDrawPixels and glReadPixels use), no row padding.
#ifndef VIREO_BITMAP_H
#define VIREO_BITMAP_H

#include "vireo/object.h"

#include <cstddef>
#include <cstdint>

// The library's colour: one packed word red << 24 | green << 16 | blue << 8 | alpha.
class QColor : public QObject
{
public:
    QColor(int r, int g, int b, int a = 255);
    explicit QColor(uint32_t value = 0);
    ~QColor() override;
    const char *ClassName() const override { return "color"; }

    uint32_t GetValue() const { return value; }
    void Set(int r, int g, int b, int a = 255);
    void SetFrom(const QColor *other);

    int GetRed() const { return (value >> 24) & 0xFF; }
    int GetGreen() const { return (value >> 16) & 0xFF; }
    int GetBlue() const { return (value >> 8) & 0xFF; }
    int GetAlpha() const { return value & 0xFF; }

protected:
    uint32_t value;
};

// Bitmap flag: the pixel block belongs to someone else and is never released by the bitmap.
const int QBMF_NOTOWNED = 2;

// Formats of QBitMap::Write.
enum
{
    QBM_WRITE_SGI = 0,      // SGI RGB, 4 plain channels
    QBM_WRITE_TGA32 = 1,    // 32-bit true-colour TGA (the screenshot's format)
    QBM_WRITE_TGAGREY = 2,  // 8-bit grey TGA made of the red bytes
};

// The writers refuse pictures wider than this.
const int QBM_MAX_WRITE_WIDTH = 4096;

class QBitMap : public QDrawable
{
public:
    // Calls Alloc when depth, width and height are all nonzero.
    QBitMap(int depth = 0, int width = 0, int height = 0, int flags = 0);
    ~QBitMap() override;

    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int GetDepth() const { return depth; }
    int GetFlags() const { return flags; }
    uint8_t *GetBuffer() const { return mem; }
    // width * ((depth + 7) / 8) * height
    size_t GetBufferSize() const { return bufferSize; }

    // Frees, stores the geometry and allocates a zeroed block, or adopts the caller's block
    // (which then is not owned). A picture of zero pixels has no block and succeeds. Negative
    // or overflowing sizes and a failed allocation warn and return false.
    bool Alloc(int depth, int width, int height, int flags, void *pixels = nullptr);
    // Releases an owned block; clears pixels, byte size, depth, width and height (not flags).
    void Free();

    // Address of pixel (x, y), y counted from the bottom row. No checks.
    uint8_t *PixelAddress(int x, int y) const { return mem + ((size_t)y * width + x) * 4; }
    // Sets every byte of the pixels to 0.
    void Clear();
    // Writes the colour into pixel (x, y), y counted from the top row; ignored outside.
    void SetPixel(int x, int y, const QColor *color);
    // Copies the w x h block whose top left is (sx, sy) in src to (dx, dy) here; y counted
    // from the top in both. The block is clipped to both bitmaps.
    void CopyRect(QBitMap *src, int sx, int sy, int w, int h, int dx, int dy);
    // True when any pixel's alpha is not 255.
    bool HasAlpha() const;
    // Sets every 255,0,255 pixel (any alpha) to 0,0,0,0; returns how many changed.
    int KeyMagenta();

    // Writes the picture as SGI RGB (format 0), 32-bit TGA (1) or 8-bit grey TGA (2).
    bool Write(const char *name, int format);
    // Formats 1 and 2 of Write.
    bool WriteTGA(const char *name, int format);

protected:
    bool WriteSGI(const char *name);

    int32_t flags;
    int32_t depth;
    int32_t width;
    int32_t height;
    uint8_t *mem;
    size_t bufferSize;
};

#endif
