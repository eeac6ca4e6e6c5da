// Image files read into 32-bit bitmaps: SGI RGB, TGA, BMP, layered PSD, MIP, JPEG and PNG.
// Every reader decodes from a QImageSource, a bounded view of bytes in memory, so each one can be
// tested and fuzzed without files; the file-name entry points load the file and decode it.
#ifndef VIREO_IMAGE_H
#define VIREO_IMAGE_H

#include "vireo/bitmap.h"

#include <cstddef>
#include <cstdint>

// Sizes any reader accepts: larger pictures are refused with a warning before anything is
// allocated, so a small damaged file can never ask for gigabytes.
const int QIMAGE_MAX_SIDE = 32768;
const int64_t QIMAGE_MAX_PIXELS = (int64_t)1 << 26;  // 8192 x 8192
// Image files larger than this are not read into memory.
const int64_t QIMAGE_MAX_FILE = (int64_t)1 << 30;

// True when width and height are both positive and within the limits above.
bool QImageSizeOk(int64_t width, int64_t height);

// Reader chosen from a file name.
enum QImageType
{
    QIMAGE_UNKNOWN = 0,
    QIMAGE_SGI,
    QIMAGE_TGA,
    QIMAGE_JPG,
    QIMAGE_PSD,
    QIMAGE_MIP,
    QIMAGE_BMP,
    QIMAGE_PNG,
};

// Tests the upper-cased name (its first 255 characters) for ".RGB", ".TGA", ".JPG" or ".JPE",
// ".PSD", ".MIP", ".BMP", ".PNG" anywhere in it, in that order.
QImageType QImageTypeOf(const char *name);

// A bounded cursor over bytes. Reads past the end give zeros and set the short flag, so a
// reader notices a truncated file instead of using bytes that are not there.
class QImageSource
{
public:
    QImageSource();
    QImageSource(const void *data, size_t size);
    ~QImageSource();

    // Reads the whole file (through QTranslatePath) into memory; false when it cannot be
    // opened, cannot be read or is larger than QIMAGE_MAX_FILE.
    bool LoadFile(const char *name);

    const uint8_t *Data() const { return data; }
    size_t Size() const { return size; }
    size_t Tell() const { return pos; }
    size_t Remaining() const { return pos < size ? size - pos : 0; }
    // True once a read or seek went past the end.
    bool IsShort() const { return isShort; }
    bool AtEnd() const { return pos >= size; }

    // Moves to an absolute offset; past the end sets the short flag and stays at the end.
    bool Seek(size_t offset);
    // Moves forward by n bytes (bounded as Seek).
    bool Skip(uint64_t n);
    // Copies n bytes; the part past the end is zero-filled and the short flag set.
    bool Read(void *out, size_t n);
    // Pointer to the next n bytes and moves past them, or null (short flag set) when fewer remain.
    const uint8_t *Take(size_t n);

    uint8_t U8();
    uint16_t U16LE();
    uint16_t U16BE();
    uint32_t U32LE();
    uint32_t U32BE();

private:
    QImageSource(const QImageSource &) = delete;
    QImageSource &operator=(const QImageSource &) = delete;

    const uint8_t *data;
    size_t size;
    size_t pos;
    bool isShort;
    uint8_t *owned;
};

// A bitmap that fills itself from an image file when constructed.
class QImage : public QBitMap
{
public:
    // Builds the bitmap with the four values (users pass zeros) and loads the named file;
    // a failed load warns "QImage ctor: can't load '%s'" and leaves IsLoaded false.
    QImage(const char *name, int depth = 0, int width = 0, int height = 0, int flags = 0);
    // An empty image, filled later by Load or LoadMemory.
    QImage();
    ~QImage() override;

    bool IsLoaded() const { return loadFailed == 0; }
    const char *GetFileName() const { return fileName; }
    // 1 when the last SGI file read was big-endian.
    int GetByteOrder() const { return byteOrder; }

    // Picks the reader by the name and returns its result.
    bool Load(const char *name);
    // Decodes bytes in memory with the reader of the given type; sets IsLoaded from the result.
    bool LoadMemory(const void *data, size_t size, QImageType type);

    // File readers: each allocates the bitmap as 32-bit and fills it.
    bool Read(const char *name);      // SGI RGB
    bool ReadTGA(const char *name);
    bool ReadBMP(const char *name);
    bool ReadPSD(const char *name);
    bool ReadMIP(const char *name);
    bool ReadJPG(const char *name);
    bool ReadPNG(const char *name);

    // The same readers over bytes in memory; name is used in messages only.
    bool ReadSGI(QImageSource &src, const char *name);
    bool ReadTGA(QImageSource &src, const char *name);
    bool ReadBMP(QImageSource &src, const char *name);
    bool ReadPSD(QImageSource &src, const char *name);
    bool ReadMIP(QImageSource &src, const char *name);
    bool ReadJPG(QImageSource &src, const char *name);
    bool ReadPNG(QImageSource &src, const char *name);

protected:
    bool ReadFile(const char *name, QImageType type);
    bool ReadSource(QImageSource &src, const char *name, QImageType type);

    char *fileName;
    uint8_t byteOrder;
    int32_t loadFailed;
};

// Capacities of a layered document.
const int QPSD_MAX_LAYERS = 50;
const int QPSD_MAX_CHANNELS = 24;

// One layer of a PSD document as read from its layer record.
struct QPSDLayer
{
    int32_t top, left, bottom, right;  // document pixels, bottom and right exclusive
    int16_t channels;
    int16_t channelId[QPSD_MAX_CHANNELS];  // -1 transparency, 0 red, 1 green, 2 blue, -2 mask
    uint32_t channelLength[QPSD_MAX_CHANNELS];
    char blendKey[4];
    uint8_t opacity, clipping, flags, filler;
    uint32_t extraSize;
    int32_t maskTop, maskLeft, maskBottom, maskRight;
    uint8_t maskColor, maskFlags;
    char name[256];
    uint8_t *data[QPSD_MAX_CHANNELS];  // per channel, rows top-down; null when empty

    int64_t Width() const { return right > left ? (int64_t)right - left : 0; }
    int64_t Height() const { return bottom > top ? (int64_t)bottom - top : 0; }
};

// Layer flag: the layer is hidden.
const int QPSD_LAYER_HIDDEN = 2;

// A layered 8-bit RGB document; composites its visible layers into a bitmap.
class QPSD
{
public:
    // Loads the named file when given one.
    explicit QPSD(const char *name = nullptr);
    ~QPSD();

    // False when the file does not open or cannot be parsed.
    bool Load(const char *name);
    // Reads the whole document; on failure the size stays 0 x 0.
    bool Parse(QImageSource &src);
    // Clears the bitmap (allocated at the document's size) and draws every visible layer.
    void Render(QBitMap *bm);
    void DrawLayer(QBitMap *bm, int index);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetLayerCount() const { return layerCount; }
    const QPSDLayer *GetLayer(int i) const { return i >= 0 && i < layerCount ? layers[i] : nullptr; }

private:
    QPSD(const QPSD &) = delete;
    QPSD &operator=(const QPSD &) = delete;
    void FreeLayers();
    bool ParseBody(QImageSource &src);

    char signature[4];
    uint16_t version;
    uint16_t channels;
    int32_t height;
    int32_t width;
    uint16_t depth;
    uint16_t mode;
    int16_t layerCount;
    QPSDLayer *layers[QPSD_MAX_LAYERS];
};

#endif
