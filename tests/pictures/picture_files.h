// Helpers of the picture tests: running the editor program in a folder, reading the PNG files it
// writes, and telling colours apart.
#ifndef TESTS_PICTURES_PICTURE_FILES_H
#define TESTS_PICTURES_PICTURE_FILES_H

#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/testfs.h"

namespace picture_test {

// An RGB picture, row 0 at the top.
struct Picture
{
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *At(int x, int y) const { return &rgb[((size_t)y * w + x) * 3]; }
    // Pixels of the rectangle [x0, x1) x [y0, y1) for which pred holds.
    template <class Pred> int Count(int x0, int y0, int x1, int y1, Pred pred) const
    {
        int n = 0;
        for (int y = y0 < 0 ? 0 : y0; y < y1 && y < h; y++)
            for (int x = x0 < 0 ? 0 : x0; x < x1 && x < w; x++)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }
};

// The PNG file as RGB; empty (w == 0) when it cannot be read.
inline Picture ReadPng(const std::string &path)
{
    Picture p;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return p;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return p;
    }
    p.w = (int)image.width;
    p.h = (int)image.height;
    p.rgb.swap(rgb);
    return p;
}

inline bool Near(const unsigned char *p, int r, int g, int b, int tolerance = 4)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

using testfs::ReadFile;

// Runs a shell command line in a folder with stdout and stderr going to out.txt and err.txt
// there; the exit status, or -1 when it did not exit.
inline int RunIn(const std::string &dir, const std::string &command)
{
    const std::string line = "cd '" + dir + "' && " + command + " >out.txt 2>err.txt";
    const int st = system(line.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

} // namespace picture_test

#endif
