// The TGA, SGI RGB, BMP and MIP readers on small pictures built byte by byte, plus one table of
// damaged files per reader: each must be refused (false) without reading outside its input.
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/testfs.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes &b, size_t at, uint32_t v, bool be = false)
{
    if (b.size() < at + 2)
        b.resize(at + 2);
    b[at + (be ? 1 : 0)] = (uint8_t)v;
    b[at + (be ? 0 : 1)] = (uint8_t)(v >> 8);
}

void Put32(Bytes &b, size_t at, uint32_t v, bool be = false)
{
    if (b.size() < at + 4)
        b.resize(at + 4);
    for (int i = 0; i < 4; i++)
        b[at + (be ? 3 - i : i)] = (uint8_t)(v >> (8 * i));
}

void Append(Bytes &b, const Bytes &more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// Pixel (x, y) with y from the bottom row, packed red << 24 | green << 16 | blue << 8 | alpha.
uint32_t Px(QImage &img, int x, int y)
{
    const uint8_t *p = img.PixelAddress(x, y);
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool Decode(QImage &img, const Bytes &b, QImageType type)
{
    return img.LoadMemory(b.data(), b.size(), type);
}

Bytes Tga(int type, int w, int h, int depth, int desc, const Bytes &body)
{
    Bytes b(18, 0);
    b[2] = (uint8_t)type;
    Put16(b, 12, (uint32_t)w);
    Put16(b, 14, (uint32_t)h);
    b[16] = (uint8_t)depth;
    b[17] = (uint8_t)desc;
    Append(b, body);
    return b;
}

} // namespace

TEST(QImageTypeTest, NameDecidesTheReader)
{
    struct Case { const char *name; QImageType type; } cases[] = {
        {"a.rgb", QIMAGE_SGI},     {"a.Tga", QIMAGE_TGA},         {"photo.jpeg", QIMAGE_JPG},
        {"photo.JPG", QIMAGE_JPG}, {"x.psd", QIMAGE_PSD},         {"x.mip", QIMAGE_MIP},
        {"x.bmp", QIMAGE_BMP},     {"data.rgb/wheel.tga", QIMAGE_SGI}, {"x.PNG", QIMAGE_PNG},
        {"tga", QIMAGE_UNKNOWN},   {nullptr, QIMAGE_UNKNOWN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QImageTypeOf(c.name), c.type) << (c.name ? c.name : "(null)");
    // Only the first 255 characters are looked at.
    std::string longName(300, 'a');
    EXPECT_EQ(QImageTypeOf((longName + ".tga").c_str()), QIMAGE_UNKNOWN);
    EXPECT_EQ(QImageTypeOf((std::string(200, 'a') + ".tga").c_str()), QIMAGE_TGA);
}

TEST(QImageTest, MissingOrUnknownFileFailsToLoad)
{
    QImage missing("/nonexistent/dir/x.tga");
    EXPECT_FALSE(missing.IsLoaded());
    QImage unknown("whatever.png");
    EXPECT_FALSE(unknown.IsLoaded());
    std::string tmp = testfs::MakeTempDir("lacquer_image_");
    ASSERT_TRUE(testfs::MakeDir(tmp + "/dir.tga"));
    QImage dir2((tmp + "/dir.tga").c_str());
    EXPECT_FALSE(dir2.IsLoaded());
    std::error_code ec;
    std::filesystem::remove_all(tmp, ec);
}

// ---- TGA ----

TEST(TgaReader, TopDownAndBottomUpGiveTheSamePicture)
{
    // Picture, top row: red, green; bottom row: blue, white. 24-bit: blue, green, red.
    Bytes top = {0, 0, 255, 0, 255, 0}, bottom = {255, 0, 0, 255, 255, 255};
    Bytes up = bottom, down = top;
    Append(up, top);
    Append(down, bottom);
    QImage a, b;
    ASSERT_TRUE(Decode(a, Tga(2, 2, 2, 24, 0, up), QIMAGE_TGA));
    ASSERT_TRUE(Decode(b, Tga(2, 2, 2, 24, 0x20, down), QIMAGE_TGA));
    for (QImage *img : {&a, &b}) {
        EXPECT_EQ(Px(*img, 0, 1), 0xFF0000FFu);  // top left red, alpha 255
        EXPECT_EQ(Px(*img, 1, 1), 0x00FF00FFu);
        EXPECT_EQ(Px(*img, 0, 0), 0x0000FFFFu);
        EXPECT_EQ(Px(*img, 1, 0), 0xFFFFFFFFu);
    }
}

TEST(TgaReader, GreyAnd32BitPixels)
{
    QImage grey, colour;
    ASSERT_TRUE(Decode(grey, Tga(3, 2, 1, 8, 0, {7, 200}), QIMAGE_TGA));
    EXPECT_EQ(Px(grey, 0, 0), 0x07070707u);  // the grey level is also the alpha
    EXPECT_EQ(Px(grey, 1, 0), 0xC8C8C8C8u);
    ASSERT_TRUE(Decode(colour, Tga(2, 1, 1, 32, 8, {1, 2, 3, 4}), QIMAGE_TGA));
    EXPECT_EQ(Px(colour, 0, 0), 0x03020104u);
}

TEST(TgaReader, RunLengthPacketsStopAtTheRowEnd)
{
    // 3 x 2, 32-bit: a run of 5 fills row 0 and drops its last 2 pixels; row 1 is a raw
    // packet of 3 pixels, which must not be taken from the dropped part.
    Bytes body = {0x84, 10, 20, 30, 40, 0x02, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    QImage img;
    ASSERT_TRUE(Decode(img, Tga(10, 3, 2, 32, 0, body), QIMAGE_TGA));
    for (int x = 0; x < 3; x++)
        EXPECT_EQ(Px(img, x, 0), 0x1E140A28u);
    EXPECT_EQ(Px(img, 0, 1), 0x01010101u);
    EXPECT_EQ(Px(img, 2, 1), 0x03030303u);

    // 24-bit packets: a raw packet running past the row end, then a run.
    Bytes body24 = {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x81, 9, 9, 9};
    QImage img24;
    ASSERT_TRUE(Decode(img24, Tga(10, 2, 2, 24, 0, body24), QIMAGE_TGA));
    EXPECT_EQ(Px(img24, 0, 0), 0x030201FFu);
    EXPECT_EQ(Px(img24, 1, 0), 0x060504FFu);
    EXPECT_EQ(Px(img24, 1, 1), 0x090909FFu);
}

TEST(TgaReader, UnsupportedVariantsAndRefusals)
{
    // An unknown type or depth loads as a zero picture of the file's size.
    QImage odd;
    ASSERT_TRUE(Decode(odd, Tga(2, 2, 2, 16, 0, Bytes(8, 0xFF)), QIMAGE_TGA));
    EXPECT_EQ(odd.GetWidth(), 2);
    EXPECT_EQ(Px(odd, 1, 1), 0u);

    Bytes withId = Tga(2, 1, 1, 24, 0, {0, 0, 0});
    withId[0] = 1;
    Bytes withMap = Tga(2, 1, 1, 24, 0, {0, 0, 0});
    withMap[1] = 1;
    struct Case { const char *what; Bytes file; } cases[] = {
        {"empty", {}},
        {"truncated header", Bytes(10, 0)},
        {"image ID", withId},
        {"colour map", withMap},
        {"too wide", Tga(2, 4097, 1, 24, 0, Bytes(4097 * 3, 0))},
        {"negative width", Tga(2, -3, 1, 24, 0, Bytes(9, 0))},
        {"zero height", Tga(2, 3, 0, 24, 0, {})},
        {"too many pixels", Tga(2, 4096, 30000, 32, 0, Bytes(64, 0))},
        {"raw body short", Tga(2, 4, 4, 32, 0, Bytes(4 * 4 * 4 - 1, 0))},
        {"grey body short", Tga(3, 4, 4, 8, 0, Bytes(5, 0))},
        {"run packet cut", Tga(10, 4, 1, 32, 0, {0x83, 1, 2})},
        {"raw packet cut", Tga(10, 4, 1, 32, 0, {0x03, 1, 2, 3, 4, 5})},
        {"image ends early", Tga(10, 4, 2, 24, 0, {0x83, 1, 2, 3})},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(Decode(img, c.file, QIMAGE_TGA)) << c.what;
    }
}

// ---- SGI RGB ----

namespace {

// A plain or run-length SGI header of 512 bytes.
Bytes SgiHeader(bool be, int storage, int w, int h, int channels)
{
    Bytes b(512, 0);
    Put16(b, 0, 474, be);
    Put16(b, 2, (uint32_t)(storage << 8 | 1), be);
    Put16(b, 4, 3, be);
    Put16(b, 6, (uint32_t)w, be);
    Put16(b, 8, (uint32_t)h, be);
    Put16(b, 10, (uint32_t)channels, be);
    return b;
}

// Run-length file whose rows (channel-major, bottom row first) are given as packet bytes.
Bytes SgiRle(bool be, int w, int h, int channels, const std::vector<Bytes> &rows)
{
    Bytes b = SgiHeader(be, 1, w, h, channels);
    size_t n = rows.size();
    size_t at = 512 + n * 8;
    for (size_t i = 0; i < n; i++) {
        Put32(b, 512 + i * 4, (uint32_t)at, be);
        Put32(b, 512 + (n + i) * 4, (uint32_t)rows[i].size(), be);
        at += rows[i].size();
    }
    for (const Bytes &r : rows)
        Append(b, r);
    return b;
}

} // namespace

TEST(SgiReader, PlainInBothByteOrdersWithOpaqueAlpha)
{
    for (bool be : {true, false}) {
        // 2 x 2, three planes; file row 0 is the bottom row, as in the bitmap.
        Bytes b = SgiHeader(be, 0, 2, 2, 3);
        Append(b, {1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24});
        QImage img;
        ASSERT_TRUE(Decode(img, b, QIMAGE_SGI)) << be;
        EXPECT_EQ(img.GetByteOrder(), be ? 1 : 0);
        EXPECT_EQ(Px(img, 0, 0), 0x010B15FFu);
        EXPECT_EQ(Px(img, 1, 1), 0x040E18FFu);
    }
}

TEST(SgiReader, RunLengthRowsAreClippedToTheirRow)
{
    // 3 x 2, 3 channels. Red row 0: literal of 5 values (2 dropped); red row 1: run of 3.
    std::vector<Bytes> rows = {
        {0x85, 1, 2, 3, 4, 5, 0}, {0x03, 9, 0},  // red rows 0, 1
        {0x03, 7, 0}, {0x03, 8, 0},              // green
        {0x01, 6, 0}, {0},                       // blue: a short row, then an empty one
    };
    for (bool be : {true, false}) {
        QImage img;
        ASSERT_TRUE(Decode(img, SgiRle(be, 3, 2, 3, rows), QIMAGE_SGI)) << be;
        EXPECT_EQ(Px(img, 0, 0), 0x010706FFu);
        EXPECT_EQ(Px(img, 2, 0), 0x030700FFu);
        EXPECT_EQ(Px(img, 1, 1), 0x090800FFu);
    }
    // Four channels: the alpha plane comes from the file.
    std::vector<Bytes> four = {{0x01, 1, 0}, {0x01, 2, 0}, {0x01, 3, 0}, {0x01, 4, 0}};
    QImage img;
    ASSERT_TRUE(Decode(img, SgiRle(true, 1, 1, 4, four), QIMAGE_SGI));
    EXPECT_EQ(Px(img, 0, 0), 0x01020304u);
}

TEST(SgiReader, DamagedFilesAreRefused)
{
    Bytes offsetOut = SgiRle(true, 2, 1, 1, {{0x02, 5, 0}});
    Put32(offsetOut, 512, 100000, true);
    Bytes runOff = SgiRle(true, 4, 1, 1, {{0x84, 1, 2}});
    struct Case { const char *what; Bytes file; } cases[] = {
        {"empty", {}},
        {"truncated header", Bytes(100, 0)},
        {"too wide", SgiHeader(true, 0, 4097, 1, 3)},
        {"zero height", SgiHeader(true, 0, 4, 0, 3)},
        {"no channels", SgiHeader(true, 0, 1024, 20000, 0)},
        {"plain body short", [] { Bytes b = SgiHeader(true, 0, 4, 4, 3); b.resize(512 + 40); return b; }()},
        {"row tables past the end", SgiHeader(true, 1, 4, 4000, 200)},
        {"row offset past the end", offsetOut},
        {"literal runs off the file", runOff},
        {"run value missing", SgiRle(true, 4, 1, 1, {{0x04}})},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(Decode(img, c.file, QIMAGE_SGI)) << c.what;
    }
}

// ---- BMP ----

namespace {

Bytes Bmp(int w, int h, int bits, int compression, const Bytes &pixels, uint32_t offset = 54)
{
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, (uint32_t)(54 + pixels.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, (uint32_t)w);
    Put32(b, 22, (uint32_t)h);
    Put16(b, 26, 1);
    Put16(b, 28, (uint32_t)bits);
    Put32(b, 30, (uint32_t)compression);
    b.resize(offset, 0);
    Append(b, pixels);
    return b;
}

} // namespace

TEST(BmpReader, PaddedRowsGreyAndTopDown)
{
    // 3 pixels wide: 9 bytes of pixels and 3 of padding per row.
    Bytes px = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    QImage img;
    ASSERT_TRUE(Decode(img, Bmp(3, 2, 24, 0, px), QIMAGE_BMP));
    EXPECT_EQ(Px(img, 0, 0), 0x030201FFu);
    EXPECT_EQ(Px(img, 2, 0), 0x090807FFu);
    EXPECT_EQ(Px(img, 0, 1), 0x0D0C0BFFu);  // second row from its own start

    // 8 bits: the index is the grey level; rows padded to 4 bytes too.
    QImage grey;
    ASSERT_TRUE(Decode(grey, Bmp(2, 2, 8, 0, {10, 20, 0, 0, 30, 40, 0, 0}, 54 + 1024), QIMAGE_BMP));
    EXPECT_EQ(Px(grey, 1, 0), 0x141414FFu);
    EXPECT_EQ(Px(grey, 0, 1), 0x1E1E1EFFu);

    // A negative height stores the rows top-down; the last row may lack its padding.
    QImage down;
    ASSERT_TRUE(Decode(down, Bmp(1, -2, 24, 0, {1, 2, 3, 0, 4, 5, 6}), QIMAGE_BMP));
    EXPECT_EQ(Px(down, 0, 1), 0x030201FFu);
    EXPECT_EQ(Px(down, 0, 0), 0x060504FFu);
}

TEST(BmpReader, UnsupportedDepthLoadsBlankAndDamagedFilesAreRefused)
{
    QImage blank;
    ASSERT_TRUE(Decode(blank, Bmp(2, 2, 16, 0, Bytes(8, 0xFF)), QIMAGE_BMP));
    EXPECT_EQ(Px(blank, 0, 0), 0u);
    QImage rle;
    ASSERT_TRUE(Decode(rle, Bmp(2, 2, 8, 1, Bytes(8, 0xFF)), QIMAGE_BMP));

    struct Case { const char *what; Bytes file; } cases[] = {
        {"truncated header", Bytes(30, 0)},
        {"rows short", Bmp(3, 2, 24, 0, Bytes(20, 1))},
        {"offset past the end", [] { Bytes b = Bmp(1, 1, 24, 0, Bytes(4, 1)); Put32(b, 10, 0xFFFFFFF0); return b; }()},
        {"overflowing size", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {})},
        {"most negative height", Bmp(1, (int)0x80000000, 24, 0, {})},
        {"zero width", Bmp(0, 2, 24, 0, {})},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(Decode(img, c.file, QIMAGE_BMP)) << c.what;
    }
}

// ---- MIP ----

namespace {

Bytes MipColourMap(uint32_t size = 64)
{
    Bytes b(8, 0);
    Put32(b, 8, size);
    for (int i = 0; i < 16; i++)
        Append(b, {(uint8_t)(i * 4), (uint8_t)(i * 8), (uint8_t)(i * 16), (uint8_t)(255 - i)});  // b, g, r, a
    return b;
}

Bytes Mip(int w, int h, int pixType, int mapFlag, const Bytes &pixels, uint32_t mapSize = 64, const char *magic = "PIM ")
{
    Bytes b(12, 0);
    memcpy(b.data(), magic, strlen(magic));
    Bytes block(13, 0);
    block[12] = (uint8_t)mapFlag;
    Append(b, block);
    b.resize(b.size() + 12 + 7, 0);
    if (mapFlag == 0 || mapFlag == 1)
        Append(b, MipColourMap(mapSize));
    b.resize(b.size() + 12, 0);
    block[12] = (uint8_t)pixType;
    Append(b, block);
    size_t at = b.size();
    Put32(b, at, (uint32_t)w);
    Put32(b, at + 4, (uint32_t)h);
    Put32(b, at + 8, 99);  // bytes per row: not trusted
    b.resize(b.size() + 3, 0);
    if (pixType == 2)
        Append(b, MipColourMap(mapSize));
    b.resize(b.size() + 12, 0);
    Append(b, pixels);
    return b;
}

uint32_t MipEntry(int n)
{
    return (uint32_t)(n * 16 & 0xFF) << 24 | (uint32_t)(n * 8) << 16 | (uint32_t)(n * 4) << 8 | (uint32_t)(255 - n);
}

} // namespace

TEST(MipReader, OddWidthUsesWholeBytesPerRowTopDown)
{
    // 3 x 2: rows of 2 bytes; the low nibble of each row's last byte is unused.
    for (int type : {0, 2}) {
        QImage img;
        ASSERT_TRUE(Decode(img, Mip(3, 2, type, type == 2 ? 9 : 1, {0x12, 0x3F, 0x45, 0x6F}), QIMAGE_MIP)) << type;
        EXPECT_EQ(Px(img, 0, 1), MipEntry(1));  // file row 0 is the top
        EXPECT_EQ(Px(img, 1, 1), MipEntry(2));
        EXPECT_EQ(Px(img, 2, 1), MipEntry(3));
        EXPECT_EQ(Px(img, 0, 0), MipEntry(4));
        EXPECT_EQ(Px(img, 2, 0), MipEntry(6));
    }
    // No colour map at all: opaque grey levels.
    QImage grey;
    ASSERT_TRUE(Decode(grey, Mip(2, 1, 0, 5, {0x0F}), QIMAGE_MIP));
    EXPECT_EQ(Px(grey, 0, 0), 0x000000FFu);
    EXPECT_EQ(Px(grey, 1, 0), 0xFFFFFFFFu);
}

TEST(MipReader, DamagedFilesAreRefused)
{
    struct Case { const char *what; Bytes file; } cases[] = {
        {"magic without its blank", Mip(2, 1, 0, 0, {0x12}, 64, "PIM")},
        {"colour map size", Mip(2, 1, 0, 0, {0x12}, 60)},
        {"pixel type", Mip(2, 1, 3, 0, {0x12})},
        {"pixels short", Mip(4, 4, 0, 0, {1, 2, 3})},
        {"negative size", Mip(-2, 1, 0, 0, {0x12})},
        {"huge size", Mip(30000, 30000, 0, 0, {0x12})},
        {"header cut", [] { Bytes b = Mip(2, 1, 0, 0, {}); b.resize(60); return b; }()},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(Decode(img, c.file, QIMAGE_MIP)) << c.what;
    }
}
