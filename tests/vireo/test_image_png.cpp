// The PNG reader: every colour type and depth a PNG file may hold, plain and interlaced, encoded
// here with libpng, comes out as the same 8-bit RGBA picture with its top row last; damaged and
// hostile files fail without ending the process.
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const int W = 5, H = 3;

// The reference picture: each pixel's colour and alpha differ, so a swapped channel, a row read
// in the wrong order or a pixel of another interlace pass shows.
void Pixel(int x, int y, uint8_t out[4])
{
    out[0] = (uint8_t)(40 * x + 10);
    out[1] = (uint8_t)(70 * y + 5);
    out[2] = (uint8_t)(200 - 30 * x);
    out[3] = (uint8_t)(255 - 20 * (x + W * y));
}

uint8_t Grey(int x, int y)
{
    return (uint8_t)(16 * (x + W * y));
}

// The 4-entry palette of the palette cases: index (x + y) % 4, the last entry opaque.
const uint8_t kPalette[4][4] = {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 200}, {10, 20, 30, 255}};

struct Kind
{
    const char *what;
    int colourType, depth;
    bool interlaced, withTrns;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t n)
{
    Bytes *out = (Bytes *)png_get_io_ptr(png);
    out->insert(out->end(), data, data + n);
}

void Flush(png_structp) {}

// Writes the reference picture in the given kind (samples scaled up for 16 bits).
Bytes Encode(const Kind &k)
{
    const int grey = k.colourType == PNG_COLOR_TYPE_GRAY || k.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const int chans = k.colourType == PNG_COLOR_TYPE_PALETTE ? 1
                      : k.colourType == PNG_COLOR_TYPE_GRAY  ? 1
                      : k.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                      : k.colourType == PNG_COLOR_TYPE_RGB   ? 3
                                                             : 4;
    const int bytesPer = k.depth == 16 ? 2 : 1;
    std::vector<Bytes> rows(H, Bytes((size_t)W * chans * bytesPer + 1, 0));
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t px[4];
            Pixel(x, y, px);
            uint8_t s[4];
            if (grey) {
                s[0] = Grey(x, y);
                s[1] = px[3];
            } else
                memcpy(s, px, 4);
            if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
                // 2-bit indices, four to a byte, first pixel in the high bits.
                rows[y][x / 4] |= (uint8_t)(((x + y) % 4) << (6 - 2 * (x % 4)));
                continue;
            }
            for (int c = 0; c < chans; c++)
                for (int b = 0; b < bytesPer; b++)
                    rows[y][((size_t)x * chans + c) * bytesPer + b] = s[c]; // v * 257 for 16 bits
        }
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(png, &out, AppendBytes, Flush);
    png_set_IHDR(png, info, W, H, k.depth, k.colourType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color pal[4];
        png_byte alpha[4];
        for (int i = 0; i < 4; i++) {
            pal[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
            alpha[i] = kPalette[i][3];
        }
        png_set_PLTE(png, info, pal, 4);
        if (k.withTrns)
            png_set_tRNS(png, info, alpha, 3, nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (Bytes &r : rows)
        pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The RGBA the reader must give for the reference picture in kind k at (x, y).
void Expected(const Kind &k, int x, int y, uint8_t out[4])
{
    uint8_t px[4];
    Pixel(x, y, px);
    switch (k.colourType) {
    case PNG_COLOR_TYPE_PALETTE:
        memcpy(out, kPalette[(x + y) % 4], 4);
        if (!k.withTrns)
            out[3] = 255;
        return;
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        out[0] = out[1] = out[2] = Grey(x, y);
        out[3] = k.colourType == PNG_COLOR_TYPE_GRAY ? 255 : px[3];
        return;
    default:
        memcpy(out, px, 4);
        if (k.colourType == PNG_COLOR_TYPE_RGB)
            out[3] = 255;
    }
}

Bytes Cut(Bytes b, size_t n)
{
    b.resize(n < b.size() ? n : b.size());
    return b;
}

// The big-endian 32-bit value at 'at' replaced (the chunk's CRC is left as it was).
Bytes Put32(Bytes b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (24 - 8 * i));
    return b;
}

// IHDR's CRC made right again after its fields were changed (a damaged file need not be caught
// by the CRC: the reader must refuse the values themselves).
Bytes FixHeaderCrc(Bytes b)
{
    uint32_t crc = (uint32_t)crc32(0, b.data() + 12, 17);
    return Put32(b, 29, crc);
}

} // namespace

TEST(PngReader, EveryColourTypeAndDepthGivesTheSameRgbaPicture)
{
    const Kind kinds[] = {
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false},
        {"RGBA 8", PNG_COLOR_TYPE_RGBA, 8, false, false},
        {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey + alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
        {"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, false, false},
        {"palette 2-bit with transparency", PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, false},
        {"RGBA 16", PNG_COLOR_TYPE_RGBA, 16, false, false},
        {"grey + alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false},
        {"palette interlaced with transparency", PNG_COLOR_TYPE_PALETTE, 2, true, true},
        {"grey 16 interlaced", PNG_COLOR_TYPE_GRAY, 16, true, false},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.what);
        Bytes file = Encode(k);
        ASSERT_FALSE(file.empty());
        QImage img;
        ASSERT_TRUE(img.LoadMemory(file.data(), file.size(), QIMAGE_PNG));
        ASSERT_EQ(img.GetWidth(), W);
        ASSERT_EQ(img.GetHeight(), H);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                uint8_t want[4];
                Expected(k, x, y, want);
                // The picture's top row is the bitmap's last.
                const uint8_t *got = img.PixelAddress(x, H - 1 - y);
                for (int c = 0; c < 4; c++)
                    ASSERT_EQ(got[c], want[c]) << "pixel " << x << "," << y << " channel " << c;
            }
    }
}

TEST(PngReader, DamagedAndHostileFilesFail)
{
    const Bytes good = Encode({"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false});
    // IHDR: length at 8, type at 12, width at 16, height at 20, depth and the rest from 24.
    Bytes badDepth = good;
    badDepth[24] = 3;
    Bytes badCrc = good;
    badCrc[29] ^= 0xFF;
    Bytes badData = good;
    badData[good.size() - 20] ^= 0x5A; // inside the compressed rows
    const struct
    {
        const char *what;
        Bytes file;
    } cases[] = {
        {"empty", Bytes()},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"signature only", Cut(good, 8)},
        {"cut inside the header", Cut(good, 20)},
        {"cut inside the rows", Cut(good, good.size() - 16)},
        {"header's CRC wrong", badCrc},
        {"depth 3", FixHeaderCrc(badDepth)},
        {"width 0", FixHeaderCrc(Put32(good, 16, 0))},
        {"side over the limit", FixHeaderCrc(Put32(good, 16, QIMAGE_MAX_SIDE + 1))},
        {"too many pixels, each side allowed", FixHeaderCrc(Put32(Put32(good, 16, 30000), 20, 30000))},
        {"height larger than the rows", FixHeaderCrc(Put32(good, 20, 4000))},
        {"damaged compressed rows", badData},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QImage img;
        EXPECT_FALSE(img.LoadMemory(c.file.data(), c.file.size(), QIMAGE_PNG));
        EXPECT_FALSE(img.IsLoaded());
    }
    // The good file still reads after all of them.
    QImage img;
    EXPECT_TRUE(img.LoadMemory(good.data(), good.size(), QIMAGE_PNG));
}
