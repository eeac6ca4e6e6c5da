// The layered PSD reader: parses the layer records and their channel data of an 8-bit RGB
// document and composites the visible layers with their transparency channels.
#include "vireo/image.h"

#include "vireo/log.h"
#include "vireo/qmem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

QPSD::QPSD(const char *name)
    : version(0), channels(0), height(0), width(0), depth(0), mode(0), layerCount(0)
{
    memset(signature, 0, sizeof signature);
    // Must come before Load: Parse starts with FreeLayers, which visits all 50 slots and treats a
    // non-null pointer as a layer it owns.
    memset(layers, 0, sizeof layers);
    // The result is dropped, so after this constructor a failed load shows only as a size of 0 x
    // 0.
    if (name)
        Load(name);
}

QPSD::~QPSD()
{
    FreeLayers();
}

// Visits all slots, not just layerCount of them. Layers are zero-allocated, so a record abandoned
// halfway has null for channels not yet decoded.
void QPSD::FreeLayers()
{
    for (int i = 0; i < QPSD_MAX_LAYERS; i++) {
        if (!layers[i])
            continue;
        for (int c = 0; c < QPSD_MAX_CHANNELS; c++)
            QFree(layers[i]->data[c]);
        QFree(layers[i]);
        layers[i] = nullptr;
    }
    layerCount = 0;
}

// If the file can't be loaded, the document already held stays as it was; once Parse runs, the old
// one is gone even on failure. Channels are decoded into their own buffers, so nothing refers to
// src afterwards.
bool QPSD::Load(const char *name)
{
    QImageSource src;
    if (!src.LoadFile(name))
        return false;
    return Parse(src);
}

// Owns the cleanup for ParseBody, which can return false with layers half built and the size
// already set.
bool QPSD::Parse(QImageSource &src)
{
    FreeLayers();
    width = height = 0;
    bool ok = ParseBody(src);
    if (!ok) {
        FreeLayers();
        width = height = 0;
    }
    return ok;
}

namespace {

// Decodes run-length packets into buf until it holds n bytes. Packets run on from one row to
// the next; the part of a packet that would pass the end of the buffer is dropped.
bool UnpackChannel(QImageSource &src, uint8_t *buf, size_t n)
{
    size_t at = 0;
    while (at < n) {
        if (src.AtEnd())
            return false;
        uint8_t h = src.U8();
        // A header below 128 announces h + 1 literal bytes (2 means 3 bytes follow); a higher one
        // repeats the next byte 257 - h times (254 means 3 copies).
        if (h < 128) {
            size_t count = (size_t)h + 1;
            // Takes the whole packet even if only part fits, leaving the cursor at the next
            // packet: with 2 bytes of room and a count of 5, 2 are copied and 5 consumed.
            const uint8_t *s = src.Take(count);
            if (!s)
                return false;
            size_t k = count < n - at ? count : n - at;
            memcpy(buf + at, s, k);
            at += k;
        } else {
            size_t count = 257 - (size_t)h;
            if (src.AtEnd())
                return false;
            uint8_t v = src.U8();
            size_t k = count < n - at ? count : n - at;
            memset(buf + at, v, k);
            at += k;
        }
    }
    return true;
}

} // namespace

// Reads strictly forward: header, skipped sections, all layer records, then all channel data.
// Fields are read without individual checks because reads past the end give zeros and set a
// lasting short flag, tested at intervals.
bool QPSD::ParseBody(QImageSource &src)
{
    src.Seek(0);
    src.Read(signature, 4);
    version = src.U16BE();
    src.Skip(6);
    channels = src.U16BE();
    height = (int32_t)src.U32BE();
    width = (int32_t)src.U32BE();
    depth = src.U16BE();
    mode = src.U16BE();
    QDebug("PSD: version %d, %d channels, %dx%d, depth %d, mode %d\n", version, channels, (int)width,
           (int)height, depth, mode);
    if (memcmp(signature, "8BPS", 4) != 0) {
        QWarn("Not a PSD file");
        return false;
    }
    if (version != 1) {
        QWarn("PSD version not 1");
        return false;
    }
    if (depth != 8) {
        QWarn("PSD has no 8-bit/channel (depth)");
        return false;
    }
    if (mode != 3) {
        QWarn("PSD not RGB");
        return false;
    }
    if (src.IsShort()) {
        QWarn("PSD file is truncated");
        return false;
    }
    // The sides were read as unsigned and cast, so values from 2^31 up arrive negative and are
    // refused here too.
    if (!QImageSizeOk(width, height)) {
        QWarn("PSD has an unusable size %dx%d", (int)width, (int)height);
        return false;
    }

    src.Skip(src.U32BE());  // colour mode data
    src.Skip(src.U32BE());  // image resources
    uint32_t sectionLength = src.U32BE();
    // Tested before the zero check below, since a length read past the end is also 0 and would
    // pass for a flattened document.
    if (src.IsShort()) {
        QWarn("PSD file is truncated");
        return false;
    }
    // A flattened document has no layer section: it renders fully transparent.
    if (sectionLength == 0)
        return true;
    uint32_t infoLength = src.U32BE();
    if (infoLength == 0)
        return true;
    // The cast restores the sign (0xFFFD becomes -3, so 3 layers). Negating as int keeps -32768
    // from overflowing; it becomes 32768 and fails the limit.
    int count = (int16_t)src.U16BE();
    // A negative count only says the merged image has transparency.
    if (count < 0)
        count = -count;
    QDebug("PSD: %d layers\n", count);
    if (count > QPSD_MAX_LAYERS) {
        QWarn("PSD has too many layers (%d, at most %d)", count, QPSD_MAX_LAYERS);
        return false;
    }

    for (int i = 0; i < count; i++) {
        QPSDLayer *l = (QPSDLayer *)QCalloc(sizeof(QPSDLayer));
        if (!l) {
            QWarn("PSD: out of memory for layer %d", i);
            return false;
        }
        // Registered before its fields are read, so that FreeLayers releases it if the record
        // turns out to be bad.
        layers[i] = l;
        layerCount = (int16_t)(i + 1);
        l->top = (int32_t)src.U32BE();
        l->left = (int32_t)src.U32BE();
        l->bottom = (int32_t)src.U32BE();
        l->right = (int32_t)src.U32BE();
        int n = src.U16BE();
        // Must precede the loop below, which writes into arrays of QPSD_MAX_CHANNELS entries.
        if (n > QPSD_MAX_CHANNELS) {
            QWarn("PSD layer %d has too many channels (%d, at most %d)", i, n, QPSD_MAX_CHANNELS);
            return false;
        }
        l->channels = (int16_t)n;
        for (int c = 0; c < n; c++) {
            l->channelId[c] = (int16_t)src.U16BE();
            l->channelLength[c] = src.U32BE();
        }
        src.Skip(4);  // blend mode signature
        src.Read(l->blendKey, 4);
        l->opacity = src.U8();
        l->clipping = src.U8();
        l->flags = src.U8();
        l->filler = src.U8();
        l->extraSize = src.U32BE();
        // Start of the extra data, from which the end of the record is computed; the Seek below
        // passes over whatever follows the name.
        size_t extraStart = src.Tell();
        uint32_t maskSize = src.U32BE();
        // Four 4-byte edges, two single bytes and 2 bytes of padding make 20.
        if (maskSize == 20) {
            l->maskTop = (int32_t)src.U32BE();
            l->maskLeft = (int32_t)src.U32BE();
            l->maskBottom = (int32_t)src.U32BE();
            l->maskRight = (int32_t)src.U32BE();
            l->maskColor = src.U8();
            l->maskFlags = src.U8();
            src.Skip(2);
        } else if (maskSize != 0) {
            QWarn("Unsupported layer mask size (%d)", (int)maskSize);
            return false;
        }
        src.Skip(src.U32BE());  // blending ranges
        // At most 255, so the terminator fits in the 256-byte name.
        int nameLength = src.U8();
        src.Read(l->name, (size_t)nameLength);
        l->name[nameLength] = 0;
        src.Seek(extraStart + (size_t)l->extraSize);
        if (src.IsShort()) {
            QWarn("PSD file is truncated (layer %d)", i);
            return false;
        }
        QDebug("PSD layer %d '%s': %d,%d to %d,%d, %d channels, flags %d\n", i, l->name, (int)l->left,
               (int)l->top, (int)l->right, (int)l->bottom, n, l->flags);
    }

    for (int i = 0; i < count; i++) {
        QPSDLayer *l = layers[i];
        for (int c = 0; c < l->channels; c++) {
            // Present even for an empty channel, so it is read before the size is considered.
            int compression = src.U16BE();
            // The user mask channel holds the mask rectangle's pixels, every other channel the
            // layer's.
            int64_t w, h;
            if (l->channelId[c] == -2) {
                w = (int64_t)l->maskRight - l->maskLeft;
                h = (int64_t)l->maskBottom - l->maskTop;
            } else {
                // Widened to 64 bits because the difference of two arbitrary 32-bit edges can
                // overflow. DrawLayer relies on these buffers matching Width() x Height().
                w = (int64_t)l->right - l->left;
                h = (int64_t)l->bottom - l->top;
            }
            if (w < 0)
                w = 0;
            if (h < 0)
                h = 0;
            QDebug("PSD layer %d channel %d (id %d): compression %d\n", i, c, l->channelId[c], compression);
            if (src.IsShort()) {
                QWarn("PSD file is truncated (layer %d channel data)", i);
                return false;
            }
            if (compression == 2 || compression == 3) {
                QWarn("PSD layer %d: zip-compressed channels are not supported", i);
                return false;
            }
            if (compression != 0 && compression != 1) {
                QWarn("PSD layer %d: unknown channel compression %d", i, compression);
                return false;
            }
            // The sides are tested first so that w * h is evaluated only when it cannot overflow.
            if (w > QIMAGE_MAX_SIDE || h > QIMAGE_MAX_SIDE || w * h > QIMAGE_MAX_PIXELS) {
                QWarn("PSD layer %d is too large (%lldx%lld)", i, (long long)w, (long long)h);
                return false;
            }
            size_t bytes = (size_t)(w * h);
            if (compression == 1)
                src.Skip((uint64_t)h * 2);  // per-row byte counts, not needed
            // Raw data must all be in the file; packed data holds at most 129 bytes per 2.
            if (src.IsShort() || (compression == 0 && bytes > src.Remaining()) ||
                (compression == 1 && bytes / 129 > src.Remaining() / 2 + 1)) {
                QWarn("PSD file is truncated (layer %d channel data)", i);
                return false;
            }
            // Leaves the data pointer null, which DrawLayer skips.
            if (bytes == 0)
                continue;
            // Reached only after the remaining bytes were compared with the size: a packed channel
            // of 1,290,000 bytes needs at least 19,998 left in the file, so a tiny file cannot
            // demand a huge buffer.
            uint8_t *buf = (uint8_t *)QCalloc(bytes);
            if (!buf) {
                QWarn("PSD: out of memory for layer %d", i);
                return false;
            }
            // Stored before decoding so that a failed decode still gets it freed.
            l->data[c] = buf;
            bool ok = compression == 0 ? src.Read(buf, bytes) : UnpackChannel(src, buf, bytes);
            if (!ok) {
                QWarn("PSD file is truncated (layer %d channel data)", i);
                return false;
            }
        }
    }
    src.Skip(src.U32BE());  // global layer mask
    return true;
}

// Does nothing unless the bitmap is allocated and 32-bit. Layers are drawn in file order, later
// ones over earlier ones.
void QPSD::Render(QBitMap *bm)
{
    if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32)
        return;
    memset(bm->GetBuffer(), 0, bm->GetBufferSize());
    for (int i = 0; i < layerCount; i++) {
        if (layers[i]->flags & QPSD_LAYER_HIDDEN) {
            QDebug("  layer visible\n");
            continue;
        }
        QDebug("QPSD:Render() layer %d\n", i);
        DrawLayer(bm, i);
    }
}

// Blends over what the bitmap already holds and ignores the hidden flag, which only Render tests.
// An index out of range does nothing.
void QPSD::DrawLayer(QBitMap *bm, int index)
{
    if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32 || index < 0 || index >= layerCount)
        return;
    const QPSDLayer *l = layers[index];
    const int64_t lw = l->Width(), lh = l->Height();
    const int64_t bw = bm->GetWidth(), bh = bm->GetHeight();
    // Only the part of the layer inside the bitmap is visited.
    const int64_t i0 = l->top < 0 ? -(int64_t)l->top : 0, i1 = std::min(lh, bh - l->top);
    // With left -10, width 100 and a bitmap 64 wide, j runs from 10 to 73 and x from 0 to 63. A
    // layer wholly outside gives an empty range.
    const int64_t j0 = l->left < 0 ? -(int64_t)l->left : 0, j1 = std::min(lw, bw - l->left);
    // The running alpha carries from channel to channel and pixel to pixel within the layer.
    int a = 255;
    for (int64_t i = i0; i < i1; i++) {
        int64_t y = (int64_t)l->top + i;
        for (int64_t j = j0; j < j1; j++) {
            int64_t x = (int64_t)l->left + j;
            // Layer rows are top-down but the bitmap's last row is the picture's top: in a 100-row
            // bitmap, y = 0 goes to row 99.
            uint8_t *d = bm->PixelAddress((int)x, (int)(bh - 1 - y));
            size_t at = (size_t)i * lw + j;
            for (int c = 0; c < l->channels; c++) {
                const uint8_t *data = l->data[c];
                int id = l->channelId[c];
                // The id doubles as the byte index in the pixel. The mask (-2) must be skipped
                // because its buffer has the mask rectangle's size, so 'at' could fall outside it.
                if (!data || id < -1 || id > 2)
                    continue;
                int s = data[at];
                if (id == -1) {
                    // The new alpha is weighted by itself: 128 over an empty pixel gives 128 * 128
                    // / 256 = 64.
                    d[3] = (uint8_t)(((255 - s) * d[3] + s * s) / 256);
                    a = s;
                } else {
                    // With a = 128, 200 over 100 gives (127 * 100 + 200 * 128) / 256 = 149.
                    d[id] = (uint8_t)(((255 - a) * d[id] + s * a) / 256);
                }
            }
        }
    }
}
