// The JPEG reader: colour and grey pictures encoded here with libjpeg, row order, and damaged or
// hostile streams that must fail without ending the process.
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tempdir.h"

#include <jpeglib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes a w x h picture (rows top-down, 3 or 1 components) at high quality.
Bytes Encode(int w, int h, int comps, const Bytes &pixels, bool progressive = false)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = (JDIMENSION)w;
    c.image_height = (JDIMENSION)h;
    c.input_components = comps;
    c.in_color_space = comps == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 98, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)&pixels[(size_t)c.next_scanline * w * comps];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + size);
    free(out);
    return b;
}

// 16 x 16: the top 8 rows red, the bottom 8 blue.
Bytes RedOverBlue(bool progressive = false)
{
    Bytes px(16 * 16 * 3, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            px[(y * 16 + x) * 3 + (y < 8 ? 0 : 2)] = 255;
    return Encode(16, 16, 3, px, progressive);
}

bool Near(int a, int b)
{
    return abs(a - b) <= 6;
}

// Runs each test in a scratch directory: the reader appends library messages to "jpegerr.txt".
using JpegReader = TempDirTest;

} // namespace

TEST_F(JpegReader, ColourPictureWithTopScanLineInTheLastRow)
{
    for (bool progressive : {false, true}) {
        Bytes j = RedOverBlue(progressive);
        QImage img;
        ASSERT_TRUE(img.LoadMemory(j.data(), j.size(), QIMAGE_JPG));
        ASSERT_EQ(img.GetWidth(), 16);
        ASSERT_EQ(img.GetHeight(), 16);
        const uint8_t *top = img.PixelAddress(3, 15), *bottom = img.PixelAddress(3, 0);
        EXPECT_TRUE(Near(top[0], 255) && Near(top[2], 0)) << (int)top[0] << "," << (int)top[2];
        EXPECT_TRUE(Near(bottom[0], 0) && Near(bottom[2], 255));
        for (int i = 0; i < 16 * 16; i++)
            ASSERT_EQ(img.GetBuffer()[i * 4 + 3], 255);
    }
}

TEST_F(JpegReader, GreyPictureGivesEqualComponents)
{
    Bytes px(24 * 8);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (uint8_t)(i % 24 * 10);
    Bytes j = Encode(24, 8, 1, px);
    QImage img;
    ASSERT_TRUE(img.LoadMemory(j.data(), j.size(), QIMAGE_JPG));
    for (int x = 0; x < 24; x++) {
        const uint8_t *p = img.PixelAddress(x, 3);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_EQ(p[3], 255);
        EXPECT_TRUE(Near(p[0], x * 10)) << x;
    }
}

TEST_F(JpegReader, WideColourImageNeedsNoFixedRowBuffer)
{
    Bytes px(3000 * 2 * 3, 77);
    Bytes j = Encode(3000, 2, 3, px);
    QImage img;
    ASSERT_TRUE(img.LoadMemory(j.data(), j.size(), QIMAGE_JPG));
    EXPECT_TRUE(Near(img.PixelAddress(2999, 1)[1], 77));
}

TEST_F(JpegReader, DamagedStreamsFailAndTheProcessGoesOn)
{
    Bytes good = RedOverBlue();
    // Height and width of the frame header patched to 65000 x 65000.
    Bytes huge = good;
    for (size_t i = 0; i + 8 < huge.size(); i++)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 7] = 0xFD;
            huge[i + 6] = huge[i + 8] = 0xE8;
            break;
        }
    struct Case { const char *what; Bytes file; } cases[] = {
        {"empty", {}},
        {"not a JPEG", Bytes(200, 'x')},
        {"header only", Bytes(good.begin(), good.begin() + 20)},
        {"65000 x 65000 frame", huge},
    };
    for (const Case &c : cases) {
        QImage img;
        EXPECT_FALSE(img.LoadMemory(c.file.data(), c.file.size(), QIMAGE_JPG)) << c.what;
    }
    // The library's messages were also appended to the message file.
    FILE *f = fopen("jpegerr.txt", "r");
    ASSERT_NE(f, nullptr);
    char line[512] = {0};
    EXPECT_NE(fgets(line, sizeof line, f), nullptr);
    fclose(f);

    // A stream cut inside its scan data only warns and decodes as far as it goes.
    Bytes cut(good.begin(), good.begin() + good.size() - 40);
    QImage partial;
    EXPECT_TRUE(partial.LoadMemory(cut.data(), cut.size(), QIMAGE_JPG));

    // Every prefix and a sweep of corrupted bytes: any result, but no crash and no exit.
    for (size_t n = 0; n < good.size(); n += 7) {
        Bytes part(good.begin(), good.begin() + n);
        QImage img;
        img.LoadMemory(part.data(), part.size(), QIMAGE_JPG);
    }
    for (size_t i = 0; i < good.size(); i += 5) {
        Bytes bad = good;
        bad[i] ^= 0xA5;
        QImage img;
        img.LoadMemory(bad.data(), bad.size(), QIMAGE_JPG);
    }
}

TEST_F(JpegReader, ReadsFromAFileByName)
{
    Bytes good = RedOverBlue();
    FILE *f = fopen("pic.jpeg", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(good.data(), 1, good.size(), f);
    fclose(f);
    QImage img("pic.jpeg");
    EXPECT_TRUE(img.IsLoaded());
    EXPECT_EQ(img.GetWidth(), 16);
    QImage missing("nothere.jpg");
    EXPECT_FALSE(missing.IsLoaded());
}
