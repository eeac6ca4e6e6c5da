// QColor and QBitMap: allocation and ownership, pixel addressing, block copies, alpha keying and
// the TGA and SGI writers.
#include "vireo/bitmap.h"
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/testfs.h"

namespace {

std::string TempDir()
{
    std::string d = testfs::MakeTempDir("lacquer_bitmap_");
    EXPECT_FALSE(d.empty());
    return d;
}

long FileSize(const std::string &path)
{
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : (long)size;
}

std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> out;
    if (FILE *f = fopen(path.c_str(), "rb")) {
        int c;
        while ((c = fgetc(f)) != EOF)
            out.push_back((uint8_t)c);
        fclose(f);
    }
    return out;
}

uint32_t Pixel(QBitMap &bm, int x, int yFromBottom)
{
    const uint8_t *p = bm.PixelAddress(x, yFromBottom);
    return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A 3 x 2 picture with distinct pixels, written with SetPixel (y from the top).
void FillPattern(QBitMap &bm)
{
    for (int y = 0; y < bm.GetHeight(); y++)
        for (int x = 0; x < bm.GetWidth(); x++) {
            QColor c(10 * x + 1, 20 * y + 2, 3, 100 + x + y);
            bm.SetPixel(x, y, &c);
        }
}

} // namespace

TEST(QColorTest, PacksComponentsAndCopies)
{
    QColor c(1, 2, 3, 4);
    EXPECT_EQ(c.GetValue(), 0x01020304u);
    EXPECT_STREQ(c.ClassName(), "color");
    QColor d(0xFF000080u);
    c.SetFrom(&d);
    EXPECT_EQ(c.GetValue(), 0xFF000080u);
    c.Set(0, 0, 0, 256);  // components are not masked: alpha spills into blue
    EXPECT_EQ(c.GetValue(), 0x00000100u);
}

TEST(QBitMapTest, ConstructionAllocationAndOwnership)
{
    QBitMap empty(32, 0, 4, 0);
    EXPECT_EQ(empty.GetBuffer(), nullptr);
    EXPECT_EQ(empty.GetBufferSize(), 0u);

    QBitMap bm(32, 3, 2, 0);
    ASSERT_NE(bm.GetBuffer(), nullptr);
    EXPECT_EQ(bm.GetBufferSize(), 24u);
    for (size_t i = 0; i < bm.GetBufferSize(); i++)
        ASSERT_EQ(bm.GetBuffer()[i], 0);

    // A caller's block is used, marked as not owned, and left alone when the bitmap goes.
    std::vector<uint8_t> block(16, 0xAB);
    {
        QBitMap borrowed;
        ASSERT_TRUE(borrowed.Alloc(32, 2, 2, 0, block.data()));
        EXPECT_TRUE(borrowed.GetFlags() & QBMF_NOTOWNED);
        EXPECT_EQ(borrowed.GetBuffer(), block.data());
    }
    EXPECT_EQ(block[0], 0xAB);  // ASan would also report a free of the vector's block

    // A block the bitmap allocates itself is its own even when the caller's flags say not.
    QBitMap own(32, 2, 2, QBMF_NOTOWNED);
    EXPECT_FALSE(own.GetFlags() & QBMF_NOTOWNED);  // LeakSanitizer would report the block

    // Free keeps the flags and clears the geometry.
    bm.Free();
    EXPECT_EQ(bm.GetWidth(), 0);
    EXPECT_EQ(bm.GetHeight(), 0);
    EXPECT_EQ(bm.GetBuffer(), nullptr);
}

TEST(QBitMapTest, AllocRefusesNegativeAndOverflowingSizes)
{
    QBitMap bm;
    EXPECT_FALSE(bm.Alloc(32, -1, 10, 0));
    EXPECT_EQ(bm.GetBuffer(), nullptr);
    EXPECT_FALSE(bm.Alloc(32, 0x7FFFFFFF, 0x7FFFFFFF, 0));
    EXPECT_EQ(bm.GetBuffer(), nullptr);
}

TEST(QBitMapTest, SetPixelCountsYFromTheTop)
{
    QBitMap bm(32, 3, 2, 0);
    QColor c(9, 8, 7, 6);
    bm.SetPixel(0, 0, &c);
    // (0, 0) from the top is the first pixel of the last memory row.
    EXPECT_EQ(Pixel(bm, 0, 1), 0x09080706u);
    EXPECT_EQ(Pixel(bm, 0, 0), 0u);
    bm.SetPixel(3, 0, &c);  // outside: ignored
    bm.SetPixel(-1, 5, &c);
    bm.Clear();
    EXPECT_EQ(Pixel(bm, 0, 1), 0u);
}

TEST(QBitMapTest, CopyRectMapsRowsAndClipsToBothBitmaps)
{
    QBitMap src(32, 3, 2, 0);
    FillPattern(src);
    QBitMap dst(32, 4, 3, 0);
    // The 2 x 2 block at source (1, 0) lands at destination (2, 1), both from the top.
    dst.CopyRect(&src, 1, 0, 2, 2, 2, 1);
    QColor expect(0, 0, 0, 0);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 2; x++) {
            // Destination row (from the top) 1 + y is memory row 3 - 1 - (1 + y).
            EXPECT_EQ(Pixel(dst, 2 + x, 1 - y), Pixel(src, 1 + x, 1 - y)) << x << "," << y;
        }
    EXPECT_EQ(Pixel(dst, 0, 0), 0u);

    // Blocks reaching outside either bitmap are clipped, never written outside.
    QBitMap small(32, 2, 2, 0);
    small.CopyRect(&src, -1, -1, 10, 10, 0, 0);  // source (0, 0) lands at (1, 1)
    EXPECT_EQ(Pixel(small, 1, 0), Pixel(src, 0, 1));
    EXPECT_EQ(Pixel(small, 0, 0), 0u);
    small.CopyRect(&src, 1, 1, 5, 5, 0, 0);  // one source row, two columns
    EXPECT_EQ(Pixel(small, 0, 1), Pixel(src, 1, 0));
    EXPECT_EQ(Pixel(small, 1, 1), Pixel(src, 2, 0));
    small.CopyRect(&src, 0, 0, 3, 2, 5, 5);  // entirely outside
}

TEST(QBitMapTest, HasAlphaAndKeyMagenta)
{
    QBitMap bm(32, 2, 2, 0);
    QColor opaque(1, 2, 3, 255), magenta(255, 0, 255, 255), magentaHalf(255, 0, 255, 7), nearly(255, 1, 255, 255);
    for (int i = 0; i < 4; i++)
        bm.SetPixel(i % 2, i / 2, &opaque);
    EXPECT_FALSE(bm.HasAlpha());
    bm.SetPixel(0, 0, &magenta);
    bm.SetPixel(1, 0, &magentaHalf);
    bm.SetPixel(0, 1, &nearly);
    EXPECT_EQ(bm.KeyMagenta(), 2);
    EXPECT_EQ(Pixel(bm, 0, 1), 0u);
    EXPECT_EQ(Pixel(bm, 1, 1), 0u);
    EXPECT_EQ(Pixel(bm, 0, 0), 0xFF01FFFFu);
    EXPECT_TRUE(bm.HasAlpha());
}

TEST(QBitMapTest, WritesTGAFilesWithTheirHeaders)
{
    std::string dir = TempDir();
    QBitMap bm(32, 2, 2, 0);
    QColor c(10, 20, 30, 40);
    bm.SetPixel(0, 1, &c);  // bottom-left: the first pixel written

    std::string colour = dir + "/c.tga", grey = dir + "/g.tga";
    ASSERT_TRUE(bm.Write(colour.c_str(), QBM_WRITE_TGA32));
    ASSERT_TRUE(bm.Write(grey.c_str(), QBM_WRITE_TGAGREY));
    EXPECT_EQ(FileSize(colour), 18 + 16);
    EXPECT_EQ(FileSize(grey), 18 + 4);
    std::vector<uint8_t> f = ReadAll(colour);
    ASSERT_EQ(f.size(), 34u);
    EXPECT_EQ(f[2], 2);
    EXPECT_EQ(f[12], 2);
    EXPECT_EQ(f[14], 2);
    EXPECT_EQ(f[16], 32);
    EXPECT_EQ(f[17], 8);
    EXPECT_EQ(f[18], 30);  // blue, green, red, alpha
    EXPECT_EQ(f[19], 20);
    EXPECT_EQ(f[20], 10);
    EXPECT_EQ(f[21], 40);
    std::vector<uint8_t> g = ReadAll(grey);
    EXPECT_EQ(g[2], 3);
    EXPECT_EQ(g[16], 8);
    EXPECT_EQ(g[18], 10);  // the red byte

    // Our own reader gives the same picture back.
    QImage back(colour.c_str());
    ASSERT_TRUE(back.IsLoaded());
    EXPECT_EQ(Pixel(back, 0, 0), 0x0A141E28u);
    EXPECT_EQ(Pixel(back, 1, 1), 0u);
    EXPECT_FALSE(bm.Write(colour.c_str(), 7));
}

TEST(QBitMapTest, WritesSGIThatReadsBack)
{
    std::string dir = TempDir();
    QBitMap bm(32, 3, 2, 0);
    FillPattern(bm);
    std::string path = dir + "/p.rgb";
    ASSERT_TRUE(bm.Write(path.c_str(), QBM_WRITE_SGI));
    EXPECT_EQ(FileSize(path), 512 + 4 * 6);
    std::vector<uint8_t> f = ReadAll(path);
    EXPECT_EQ(f[0] | f[1] << 8, 474);  // little-endian header
    EXPECT_EQ(std::string((const char *)&f[24]), path.substr(0, 79));

    QImage back(path.c_str());
    ASSERT_TRUE(back.IsLoaded());
    EXPECT_EQ(back.GetByteOrder(), 0);
    ASSERT_EQ(back.GetBufferSize(), bm.GetBufferSize());
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(Pixel(back, x, y), Pixel(bm, x, y));
}

TEST(QBitMapTest, WritersRefuseWideOrUnwritableAndReportFailedWrites)
{
    std::string dir = TempDir();
    QBitMap wide(32, 4097, 1, 0);
    EXPECT_FALSE(wide.Write((dir + "/w.tga").c_str(), QBM_WRITE_TGA32));
    EXPECT_FALSE(wide.Write((dir + "/w.rgb").c_str(), QBM_WRITE_SGI));
    EXPECT_EQ(FileSize(dir + "/w.tga"), -1);

    QBitMap bm(32, 64, 64, 0);
    EXPECT_FALSE(bm.Write((dir + "/no/such/dir.tga").c_str(), QBM_WRITE_TGA32));
#ifndef _WIN32
    // A device that takes no data: the failed write must not be reported as success. (Windows
    // has no such device.)
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_FALSE(bm.Write("/dev/full", QBM_WRITE_TGA32));
        EXPECT_FALSE(bm.Write("/dev/full", QBM_WRITE_SGI));
    }
#endif
}
