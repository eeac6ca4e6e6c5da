// Little-endian reading and writing helpers shared by the KMF model reader and writer.
#ifndef RENDER_KMFIO_H
#define RENDER_KMFIO_H

#include "vireo/file.h"
#include "vireo/qstring.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kmf {

// A chunk tag as a printable, terminated text (bytes outside printable ASCII become '?').
struct TagText
{
    char text[5];
    explicit TagText(const char *tag)
    {
        for (int i = 0; i < 4; i++)
            text[i] = (tag[i] >= 32 && tag[i] < 127) ? tag[i] : '?';
        text[4] = 0;
    }
};

inline bool TagIs(const char *tag, const char *want)
{
    return memcmp(tag, want, 4) == 0;
}

// Reads 4 tag bytes; false when the file ended before all four arrived.
inline bool ReadTag(QFile *f, char tag[4])
{
    memset(tag, 0, 4);
    return f->Read(tag, 4) == 4;
}

inline int32_t DecodeInt(const uint8_t *b)
{
    return (int32_t)((uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24));
}

// Reads a little-endian int32; false (value 0) when the file ended early.
inline bool ReadInt(QFile *f, int32_t &v)
{
    uint8_t b[4] = {0, 0, 0, 0};
    bool ok = f->Read(b, 4) == 4;
    v = ok ? DecodeInt(b) : 0;
    return ok;
}

inline float IntBitsToFloat(int32_t i)
{
    float f;
    memcpy(&f, &i, 4);
    return f;
}

inline int32_t FloatToIntBits(float f)
{
    int32_t i;
    memcpy(&i, &f, 4);
    return i;
}

// Reads n little-endian 32-bit floats; false when the file ended early (the rest stay as they
// were).
inline bool ReadFloats(QFile *f, float *out, int n)
{
    uint8_t b[4 * 20];
    if (n > 20)
        return false;
    if (f->Read(b, 4 * n) != 4 * n)
        return false;
    for (int i = 0; i < n; i++)
        out[i] = IntBitsToFloat(DecodeInt(b + 4 * i));
    return true;
}

// Converts an array read as raw little-endian bytes to host order, in place.
inline void FixOrder32(void *data, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint8_t *p = (uint8_t *)data;
    for (size_t i = 0; i < count; i++, p += 4)
    {
        uint8_t t = p[0];
        p[0] = p[3];
        p[3] = t;
        t = p[1];
        p[1] = p[2];
        p[2] = t;
    }
#else
    (void)data;
    (void)count;
#endif
}

inline void FixOrder16(void *data, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    uint8_t *p = (uint8_t *)data;
    for (size_t i = 0; i < count; i++, p += 2)
    {
        uint8_t t = p[0];
        p[0] = p[1];
        p[1] = t;
    }
#else
    (void)data;
    (void)count;
#endif
}

// A byte buffer the writer fills; chunk lengths are patched once their body is complete.
class Writer
{
public:
    std::vector<uint8_t> bytes;

    void Tag(const char *tag) { bytes.insert(bytes.end(), tag, tag + 4); }
    void Int(int32_t v)
    {
        uint32_t u = (uint32_t)v;
        for (int i = 0; i < 4; i++)
            bytes.push_back((uint8_t)(u >> (8 * i)));
    }
    void Float(float f) { Int(FloatToIntBits(f)); }
    void Floats(const float *f, size_t n)
    {
        if (!f || n == 0)
            return;
        size_t at = bytes.size();
        bytes.resize(at + 4 * n);
        memcpy(bytes.data() + at, f, 4 * n);
        FixOrder32(bytes.data() + at, n);
    }
    void Shorts(const uint16_t *s, size_t n)
    {
        if (!s || n == 0)
            return;
        size_t at = bytes.size();
        bytes.resize(at + 2 * n);
        memcpy(bytes.data() + at, s, 2 * n);
        FixOrder16(bytes.data() + at, n);
    }
    // A length-prefixed string (16-bit length, no terminator); longer texts are cut.
    void String(const char *s)
    {
        size_t n = s ? strlen(s) : 0;
        if (n > 32767)
            n = 32767;
        bytes.push_back((uint8_t)(n & 0xff));
        bytes.push_back((uint8_t)(n >> 8));
        bytes.insert(bytes.end(), s, s + n);
    }
    // Starts a chunk: writes the tag and a length placeholder; returns the placeholder's offset.
    size_t Begin(const char *tag)
    {
        Tag(tag);
        size_t at = bytes.size();
        Int(0);
        return at;
    }
    // Patches the length of the chunk begun at 'at' to the bytes written after it.
    void End(size_t at)
    {
        uint32_t len = (uint32_t)(bytes.size() - at - 4);
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8_t)(len >> (8 * i));
    }
    bool Flush(QFile *f) const
    {
        if (!f)
            return false;
        size_t done = 0;
        while (done < bytes.size())
        {
            size_t part = bytes.size() - done;
            if (part > 0x40000000)
                part = 0x40000000;
            int32_t w = f->Write(bytes.data() + done, (int32_t)part);
            if (w != (int32_t)part)
                return false;
            done += part;
        }
        return true;
    }
};

} // namespace kmf

#endif
