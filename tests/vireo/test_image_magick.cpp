// Decodes pictures written by ImageMagick with our readers and compares every pixel with
// ImageMagick's own decode of the same file. Skipped when ImageMagick is not installed.
#include "support/testfs.h"
#include "vireo/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const int W = 97, H = 61;

Bytes RunCapture(const std::string &cmd)
{
    Bytes out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.insert(out.end(), buf, buf + n);
    pclose(p);
    return out;
}

class MagickCompare : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (system("convert -version > /dev/null 2>&1") != 0)
            return;
        static testfs::TempDir scratch("lacquer_magick_"); // removed when the program ends
        dir = scratch.Path();
        if (dir.empty())
            return;
        // An odd-sized picture with varied colours, and one with varying alpha too.
        std::string base = dir + "/base.png";
        std::string cmd = "convert rose: -resize " + std::to_string(W) + "x" + std::to_string(H) + "! -strip " + base;
        if (system(cmd.c_str()) == 0)
            haveMagick = true;
        cmd = "convert " + base + " -alpha set -channel A -fx '(i+j)/(w+h)' +channel -strip " + dir + "/alpha.png";
        if (system(cmd.c_str()) != 0)
            haveMagick = false;
    }

    // Writes the picture with the given ImageMagick options, decodes it with both and
    // compares. writeOpts end with a blank or a format prefix such as "BMP3:"; tolerance 0
    // means exact.
    void Compare(const std::string &file, const std::string &source, const std::string &writeOpts,
                 const std::string &readOpts, int tolerance)
    {
        if (!haveMagick)
            GTEST_SKIP() << "ImageMagick not available";
        std::string path = dir + "/" + file;
        std::string cmd = "convert " + dir + "/" + source + " " + writeOpts + path;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        Bytes ref = RunCapture("convert " + path + " " + readOpts + " -depth 8 rgba:-");
        ASSERT_EQ(ref.size(), (size_t)W * H * 4) << file;

        QImage img(path.c_str());
        ASSERT_TRUE(img.IsLoaded()) << file;
        ASSERT_EQ(img.GetWidth(), W);
        ASSERT_EQ(img.GetHeight(), H);
        int worst = 0, mismatches = 0;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++) {
                // ImageMagick's rows run top-down, the bitmap's bottom-up.
                const uint8_t *ours = img.PixelAddress(x, H - 1 - y);
                const uint8_t *theirs = &ref[((size_t)y * W + x) * 4];
                for (int k = 0; k < 4; k++) {
                    int d = abs(ours[k] - theirs[k]);
                    if (d > worst)
                        worst = d;
                    if (d > tolerance && mismatches++ < 3)
                        ADD_FAILURE() << file << " pixel " << x << "," << y << " channel " << k << ": ours "
                                      << (int)ours[k] << ", ImageMagick " << (int)theirs[k];
                }
            }
        EXPECT_LE(worst, tolerance) << file;
    }

    static std::string dir;
    static bool haveMagick;
};

std::string MagickCompare::dir;
bool MagickCompare::haveMagick = false;

} // namespace

// ImageMagick writes TGA rows top-down while its header says bottom-up, and reads them back
// the same way; -auto-orient makes its decode follow the header, as ours does.
TEST_F(MagickCompare, TgaRawAndRunLength)
{
    Compare("raw.tga", "base.png", "-type TrueColor -compress none ", "-auto-orient", 0);
    Compare("rle.tga", "base.png", "-type TrueColor -compress RLE ", "-auto-orient", 0);
    Compare("alpha.tga", "alpha.png", "-type TrueColorAlpha -compress none ", "-auto-orient", 0);
    Compare("alpha_rle.tga", "alpha.png", "-type TrueColorAlpha -compress RLE ", "-auto-orient", 0);
}

TEST_F(MagickCompare, Bmp24)
{
    Compare("pic.bmp", "base.png", "-type TrueColor BMP3:", "", 0);
}

TEST_F(MagickCompare, SgiPlainAndRunLength)
{
    Compare("plain.rgb", "base.png", "-depth 8 -compress none SGI:", "", 0);
    Compare("rle.rgb", "base.png", "-depth 8 -compress RLE SGI:", "", 0);
    Compare("alpha.rgb", "alpha.png", "-depth 8 -compress RLE SGI:", "", 0);
}

TEST_F(MagickCompare, JpegColourAndGrey)
{
    Compare("pic.jpg", "base.png", "-quality 92 ", "", 3);
    Compare("grey.jpg", "base.png", "-colorspace Gray -quality 92 ", "", 3);
}
