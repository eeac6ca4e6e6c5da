// Decoding speed of our image readers next to stb_image on the same bytes in memory: TGA raw,
// TGA run-length, 24-bit BMP and JPEG, at 1024 x 1024 and 4096 x 4096. Prints megapixels per
// second for each and the ratio ours / stb (above 1.0: we are faster).
#include "bench_gl.h"
#include "vireo/image.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <malloc.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

using Bytes = std::vector<uint8_t>;

// A picture with flat areas (so run-length coding has runs) and gradients (so it has literals),
// rows top-down, red, green, blue.
Bytes MakePicture(int w, int h)
{
    Bytes px((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &px[((size_t)y * w + x) * 3];
            if (((x / 64) + (y / 64)) % 2) {
                p[0] = (uint8_t)(x * 7 + y);
                p[1] = (uint8_t)(y * 3);
                p[2] = (uint8_t)(x ^ y);
            } else {
                p[0] = 40;
                p[1] = (uint8_t)(120 + (y / 64));
                p[2] = 200;
            }
        }
    return px;
}

void Put16(Bytes &b, uint32_t v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}

void Put32(Bytes &b, uint32_t v)
{
    Put16(b, v);
    Put16(b, v >> 16);
}

Bytes TgaHeader(int type, int w, int h)
{
    Bytes b(12, 0);
    b[2] = (uint8_t)type;
    Put16(b, (uint32_t)w);
    Put16(b, (uint32_t)h);
    b.push_back(24);
    b.push_back(0x20);  // rows top-down
    return b;
}

Bytes TgaRaw(const Bytes &px, int w, int h)
{
    Bytes b = TgaHeader(2, w, h);
    for (size_t i = 0; i < (size_t)w * h; i++)
        b.insert(b.end(), {px[i * 3 + 2], px[i * 3 + 1], px[i * 3]});
    return b;
}

Bytes TgaRle(const Bytes &px, int w, int h)
{
    Bytes b = TgaHeader(10, w, h);
    auto same = [&](size_t a, size_t c) { return memcmp(&px[a * 3], &px[c * 3], 3) == 0; };
    for (int y = 0; y < h; y++) {
        size_t row = (size_t)y * w;
        int x = 0;
        while (x < w) {
            int run = 1;
            while (x + run < w && run < 128 && same(row + x, row + x + run))
                run++;
            if (run > 1) {
                const uint8_t *p = &px[(row + x) * 3];
                b.insert(b.end(), {(uint8_t)(0x80 | (run - 1)), p[2], p[1], p[0]});
                x += run;
                continue;
            }
            int lit = 1;
            while (x + lit < w && lit < 128 && !(x + lit + 1 < w && same(row + x + lit, row + x + lit + 1)))
                lit++;
            b.push_back((uint8_t)(lit - 1));
            for (int i = 0; i < lit; i++) {
                const uint8_t *p = &px[(row + x + i) * 3];
                b.insert(b.end(), {p[2], p[1], p[0]});
            }
            x += lit;
        }
    }
    return b;
}

Bytes Bmp24(const Bytes &px, int w, int h)
{
    uint32_t stride = ((uint32_t)w * 3 + 3) & ~3u;
    Bytes b = {'B', 'M'};
    Put32(b, 54 + stride * h);
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, (uint32_t)w);
    Put32(b, (uint32_t)h);
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; i++)
        Put32(b, 0);
    for (int y = h - 1; y >= 0; y--) {
        size_t start = b.size();
        for (int x = 0; x < w; x++) {
            const uint8_t *p = &px[((size_t)y * w + x) * 3];
            b.insert(b.end(), {p[2], p[1], p[0]});
        }
        b.resize(start + stride, 0);
    }
    return b;
}

Bytes Jpeg(const Bytes &px, int w, int h)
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
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = (JSAMPROW)&px[(size_t)c.next_scanline * w * 3];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes b(out, out + size);
    free(out);
    return b;
}

// Best time of several runs, in seconds; at least 3 runs and about half a second in all.
double Time(const std::function<bool()> &decode)
{
    double best = 1e9, total = 0;
    for (int i = 0; i < 3 || (total < 0.5 && i < 50); i++) {
        auto t0 = std::chrono::steady_clock::now();
        if (!decode()) {
            fprintf(stderr, "decode failed\n");
            exit(1);
        }
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += s;
        if (s < best)
            best = s;
    }
    return best;
}

void Row(const char *format, int side, const Bytes &file, QImageType type)
{
    double mp = (double)side * side / 1e6;
    double ours = Time([&] {
        QImage img;
        return img.LoadMemory(file.data(), file.size(), type) && img.GetWidth() == side;
    });
    double stb = Time([&] {
        int w, h, n;
        stbi_uc *p = stbi_load_from_memory(file.data(), (int)file.size(), &w, &h, &n, 4);
        bool ok = p && w == side;
        stbi_image_free(p);
        return ok;
    });
    printf("%-8s %5dx%-5d %9.1f KB   ours %8.1f MP/s   stb %8.1f MP/s   ours/stb %5.2f\n", format, side, side,
           file.size() / 1024.0, mp / ours, mp / stb, stb / ours);
    fflush(stdout);
}

} // namespace

int main()
{
    // Keep freed blocks in the heap instead of returning them to the system: otherwise every
    // 64 MB picture lands on fresh pages, and on a virtual machine whose page faults are slow
    // both decoders measure the faults rather than the decoding.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    bench::PrintLoad("bench_images");
    for (int side : {1024, 4096}) {
        Bytes px = MakePicture(side, side);
        Row("TGA raw", side, TgaRaw(px, side, side), QIMAGE_TGA);
        Row("TGA RLE", side, TgaRle(px, side, side), QIMAGE_TGA);
        Row("BMP 24", side, Bmp24(px, side, side), QIMAGE_BMP);
        Row("JPEG", side, Jpeg(px, side, side), QIMAGE_JPG);
    }
    bench::PrintLoad("bench_images");
    return 0;
}
