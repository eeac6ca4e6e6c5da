// Writes the editor's sample content into a folder (default "sample"): the settings, the
// renderer options, the editing shaders, a small car model and its textures in every image
// format the editor reads. Everything is computed here, so the folder can be rebuilt at will:
//   gen_sample [folder]
#include "render/geode.h"
#include "render/material.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::string outDir = "sample";

std::string Out(const std::string &rel) { return outDir + "/" + rel; }

bool WriteText(const std::string &rel, const char *text)
{
    FILE *f = fopen(Out(rel).c_str(), "wb");
    if (!f)
    {
        fprintf(stderr, "gen_sample: can't write %s\n", Out(rel).c_str());
        return false;
    }
    fputs(text, f);
    return fclose(f) == 0;
}

// ---- pictures: RGBA, rows top-down while they are made here ----

struct Picture
{
    int w, h;
    std::vector<uint8_t> px; // RGBA, row 0 at the top
    Picture(int width, int height) : w(width), h(height), px((size_t)width * height * 4, 255) {}
    uint8_t *At(int x, int y) { return &px[((size_t)y * w + x) * 4]; }
    void Set(int x, int y, int r, int g, int b, int a = 255)
    {
        uint8_t *p = At(x, y);
        p[0] = (uint8_t)r;
        p[1] = (uint8_t)g;
        p[2] = (uint8_t)b;
        p[3] = (uint8_t)a;
    }
};

int Clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : (int)v; }

// A repeatable value noise in 0..1, smooth over about `cell` pixels and tiling over the size.
double Noise(int x, int y, int cell, int size, unsigned seed)
{
    auto hash = [seed](int i, int j) {
        unsigned n = (unsigned)i * 374761393u + (unsigned)j * 668265263u + seed * 2246822519u;
        n = (n ^ (n >> 13)) * 1274126177u;
        return ((n ^ (n >> 16)) & 0xffff) / 65535.0;
    };
    int cells = size / cell;
    double fx = (double)x / cell, fy = (double)y / cell;
    int ix = (int)fx, iy = (int)fy;
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    int x0 = ix % cells, y0 = iy % cells, x1 = (ix + 1) % cells, y1 = (iy + 1) % cells;
    double a = hash(x0, y0) * (1 - tx) + hash(x1, y0) * tx;
    double b = hash(x0, y1) * (1 - tx) + hash(x1, y1) * tx;
    return a * (1 - ty) + b * ty;
}

// TGA through the bitmap writer (32-bit, rows bottom-up in the bitmap).
bool WriteTGA(const std::string &rel, Picture &p)
{
    QBitMap bm(32, p.w, p.h);
    if (!bm.GetBuffer())
        return false;
    for (int y = 0; y < p.h; y++)
        memcpy(bm.PixelAddress(0, p.h - 1 - y), p.At(0, y), (size_t)p.w * 4);
    return bm.Write(Out(rel).c_str(), 1);
}

void Put16LE(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
void Put32LE(std::vector<uint8_t> &v, uint32_t x)
{
    Put16LE(v, x & 0xffff);
    Put16LE(v, x >> 16);
}
void Put16BE(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back((uint8_t)(x >> 8));
    v.push_back((uint8_t)x);
}
void Put32BE(std::vector<uint8_t> &v, uint32_t x)
{
    Put16BE(v, x >> 16);
    Put16BE(v, x & 0xffff);
}

bool WriteBytes(const std::string &rel, const std::vector<uint8_t> &v)
{
    FILE *f = fopen(Out(rel).c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(v.data(), 1, v.size(), f) == v.size();
    return fclose(f) == 0 && ok;
}

// 24-bit uncompressed BMP, rows bottom-up and padded to 4 bytes; alpha is dropped.
bool WriteBMP(const std::string &rel, Picture &p)
{
    const uint32_t stride = ((uint32_t)p.w * 3 + 3) & ~3u;
    const uint32_t dataSize = stride * (uint32_t)p.h;
    std::vector<uint8_t> v;
    v.push_back('B');
    v.push_back('M');
    Put32LE(v, 54 + dataSize);
    Put32LE(v, 0);
    Put32LE(v, 54);
    Put32LE(v, 40);
    Put32LE(v, (uint32_t)p.w);
    Put32LE(v, (uint32_t)p.h);
    Put16LE(v, 1);
    Put16LE(v, 24);
    Put32LE(v, 0);
    Put32LE(v, dataSize);
    Put32LE(v, 2835);
    Put32LE(v, 2835);
    Put32LE(v, 0);
    Put32LE(v, 0);
    for (int y = p.h - 1; y >= 0; y--)
    {
        for (int x = 0; x < p.w; x++)
        {
            const uint8_t *s = p.At(x, y);
            v.push_back(s[2]);
            v.push_back(s[1]);
            v.push_back(s[0]);
        }
        for (uint32_t k = (uint32_t)p.w * 3; k < stride; k++)
            v.push_back(0);
    }
    return WriteBytes(rel, v);
}

// Baseline JPEG through libjpeg's compressor.
bool WriteJPEG(const std::string &rel, Picture &p, int quality)
{
    FILE *f = fopen(Out(rel).c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = (JDIMENSION)p.w;
    cinfo.image_height = (JDIMENSION)p.h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row((size_t)p.w * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        int y = (int)cinfo.next_scanline;
        for (int x = 0; x < p.w; x++)
            memcpy(&row[(size_t)x * 3], p.At(x, y), 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fclose(f) == 0;
}

// A layered PSD (RGB, 8 bits per channel, raw channels): one layer per picture, each covering
// the whole document, first picture at the bottom; the merged image is the plain average of
// the layers weighted by their alpha.
bool WritePSD(const std::string &rel, std::vector<Picture *> layers, std::vector<const char *> names)
{
    const int w = layers[0]->w, h = layers[0]->h;
    const uint32_t plane = (uint32_t)w * h;
    std::vector<uint8_t> v;
    v.insert(v.end(), {'8', 'B', 'P', 'S'});
    Put16BE(v, 1);
    for (int i = 0; i < 6; i++)
        v.push_back(0);
    Put16BE(v, 3); // channels of the merged image
    Put32BE(v, (uint32_t)h);
    Put32BE(v, (uint32_t)w);
    Put16BE(v, 8);
    Put16BE(v, 3); // RGB
    Put32BE(v, 0); // colour mode data
    Put32BE(v, 0); // image resources

    std::vector<uint8_t> info;
    Put16BE(info, (uint32_t)(int16_t)-(int)layers.size()); // negative: the merged image has alpha
    static const int16_t ids[4] = {-1, 0, 1, 2};           // alpha first, then red, green, blue
    for (size_t i = 0; i < layers.size(); i++)
    {
        Put32BE(info, 0);
        Put32BE(info, 0);
        Put32BE(info, (uint32_t)h);
        Put32BE(info, (uint32_t)w);
        Put16BE(info, 4);
        for (int c = 0; c < 4; c++)
        {
            Put16BE(info, (uint32_t)(uint16_t)ids[c]);
            Put32BE(info, 2 + plane);
        }
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'});
        info.push_back(255); // opacity
        info.push_back(0);   // clipping
        info.push_back(0);   // flags: visible
        info.push_back(0);
        size_t nameLen = strlen(names[i]);
        size_t namePadded = (nameLen + 1 + 3) & ~(size_t)3;
        Put32BE(info, (uint32_t)(4 + 4 + namePadded));
        Put32BE(info, 0); // no layer mask
        Put32BE(info, 0); // no blending ranges
        info.push_back((uint8_t)nameLen);
        info.insert(info.end(), names[i], names[i] + nameLen);
        for (size_t k = nameLen + 1; k < namePadded; k++)
            info.push_back(0);
    }
    for (size_t i = 0; i < layers.size(); i++)
    {
        for (int c = 0; c < 4; c++)
        {
            Put16BE(info, 0); // raw
            int byte = ids[c] < 0 ? 3 : ids[c];
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    info.push_back(layers[i]->At(x, y)[byte]);
        }
    }
    if (info.size() & 1)
        info.push_back(0);
    Put32BE(v, (uint32_t)(info.size() + 4 + 4));
    Put32BE(v, (uint32_t)info.size());
    v.insert(v.end(), info.begin(), info.end());
    Put32BE(v, 0); // global layer mask

    Put16BE(v, 0); // merged image, raw, planar
    for (int c = 0; c < 3; c++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
            {
                double sum = 0, wsum = 0;
                for (Picture *l : layers)
                {
                    double a = l->At(x, y)[3] / 255.0;
                    sum += l->At(x, y)[c] * a;
                    wsum += a;
                }
                v.push_back((uint8_t)Clamp255(wsum > 0 ? sum / wsum : 0));
            }
    return WriteBytes(rel, v);
}

// ---- the textures ----

// Deep red metallic paint with a white racing stripe and a start number disc.
Picture MakePaint()
{
    const int n = 256;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            double flake = Noise(x, y, 4, n, 1) * 0.25 + Noise(x, y, 32, n, 2) * 0.15;
            double r = 150 + 90 * flake, g = 12 + 20 * flake, b = 18 + 25 * flake;
            bool stripe = (x >= 104 && x < 120) || (x >= 136 && x < 152);
            double dx = x - 64, dy = y - 128;
            double d = std::sqrt(dx * dx + dy * dy);
            if (stripe)
                r = g = b = 235 + 15 * flake;
            if (d < 36)
                r = g = b = 240;
            if (d < 36 && std::fabs(dx) < 6 && std::fabs(dy) < 24)
                r = g = b = 20; // a "1" in the disc
            p.Set(x, y, Clamp255(r), Clamp255(g), Clamp255(b));
        }
    return p;
}

// Two layers of a PSD: brown road dirt thickening towards the bottom, and fine grey scratches.
void MakeDirt(Picture &dirt, Picture &scratches)
{
    const int n = dirt.w;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            double v = Noise(x, y, 16, n, 7) * 0.6 + Noise(x, y, 4, n, 8) * 0.4;
            double lower = (double)y / n;
            int a = Clamp255((v * lower * 1.6 - 0.35) * 400);
            dirt.Set(x, y, Clamp255(90 + 40 * v), Clamp255(70 + 30 * v), Clamp255(45 + 15 * v), a);
            bool line = ((x * 3 + y * 7) % 61 == 0) && Noise(x, y, 8, n, 9) > 0.55;
            scratches.Set(x, y, 200, 200, 205, line ? 180 : 0);
        }
}

// A tinted window; magenta corners are keyed out so the pane looks rounded.
Picture MakeGlass()
{
    const int n = 64;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            int cx = x < 8 ? 8 - x : x > n - 9 ? x - (n - 9) : 0;
            int cy = y < 8 ? 8 - y : y > n - 9 ? y - (n - 9) : 0;
            if (cx * cx + cy * cy > 64)
                p.Set(x, y, 255, 0, 255);
            else
                p.Set(x, y, 30 + y / 2, 45 + y / 2, 70 + y);
        }
    return p;
}

// Tyre rubber with a tread pattern running along u.
Picture MakeTyre()
{
    const int n = 128;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            bool groove = (x % 16) < 3 || ((y > 30 && y < 98) && ((x + (y / 8) * 4) % 16) < 2);
            double v = 40 + 15 * Noise(x, y, 4, n, 11);
            if (groove)
                v *= 0.35;
            if (y < 10 || y > 117)
                v += 25; // sidewall edge
            p.Set(x, y, Clamp255(v), Clamp255(v), Clamp255(v + 3));
        }
    return p;
}

// A five-spoke alloy wheel, transparent outside the rim.
Picture MakeRim()
{
    const int n = 64;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            double dx = x - 31.5, dy = y - 31.5;
            double d = std::sqrt(dx * dx + dy * dy);
            double ang = std::atan2(dy, dx);
            double spoke = std::cos(ang * 5);
            int v = 30;
            if (d > 27 && d < 31)
                v = 210;
            else if (d < 7)
                v = 180;
            else if (d <= 27 && spoke > 0.55)
                v = Clamp255(170 + 60 * spoke);
            p.Set(x, y, v, v, v + 8, d < 31.5 ? 255 : 0);
        }
    return p;
}

// A soft white glow for the lamps, tinted by the vertex colours.
Picture MakeGlow()
{
    const int n = 64;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            double dx = (x - 31.5) / 32, dy = (y - 31.5) / 32;
            double d = std::sqrt(dx * dx + dy * dy);
            int v = Clamp255(255 * (1.1 - d * 0.8));
            p.Set(x, y, v, v, v);
        }
    return p;
}

// Chassis underside and wing: dark carbon weave.
Picture MakeChassis()
{
    const int n = 64;
    Picture p(n, n);
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++)
        {
            bool weave = ((x / 4) + (y / 4)) % 2 == 0;
            int v = weave ? 55 : 35;
            v += (weave ? x % 4 : y % 4) * 4;
            p.Set(x, y, v, v, v + 4);
        }
    return p;
}

// ---- the cube maps ----

// The unit direction a cube-map face's pixel looks along; row 0 is the face's top row, and the
// faces follow the GL cube-map layout.
void FaceDirection(int face, int col, int row, int side, double d[3])
{
    DCubeFaceDirection(face, (2.0 * col + 1) / side - 1, (2.0 * row + 1) / side - 1, d);
}

// A race track's surroundings: blue sky with soft clouds, a band of distant hills and
// grandstands on the horizon, green grass and a grey track ring below.
Picture MakeTrackFace(int face, int side)
{
    Picture p(side, side);
    for (int row = 0; row < side; row++)
        for (int col = 0; col < side; col++)
        {
            double d[3];
            FaceDirection(face, col, row, side, d);
            double azimuth = std::atan2(d[2], d[0]); // -pi..pi around the horizon
            double r, g, b;
            // Hills: a smooth ridge line a few degrees above the horizon.
            double ridge = 0.06 + 0.05 * std::sin(azimuth * 3) + 0.03 * std::sin(azimuth * 7 + 1);
            if (d[1] > ridge)
            {
                double t = std::sqrt(std::min(1.0, (d[1] - ridge) / (1 - ridge)));
                r = 200 - 120 * t;
                g = 220 - 80 * t;
                b = 245 - 10 * t;
                // Clouds from noise over the sky's projection onto a plane above.
                double u = d[0] / (d[1] + 0.3), v = d[2] / (d[1] + 0.3);
                double n = Noise((int)((u + 8) * 40), (int)((v + 8) * 40), 16, 1024, 7);
                double cloud = std::max(0.0, (n - 0.55) * 3.0) * (1 - t * 0.5);
                r += (255 - r) * cloud;
                g += (255 - g) * cloud;
                b += (255 - b) * cloud;
            }
            else if (d[1] > 0)
            {
                // Hills, with grandstands (pale blocks) in two stretches of the horizon.
                bool stand = std::fmod(azimuth + 4, 1.6) < 0.35 && d[1] < ridge * 0.6;
                r = stand ? 170 : 70;
                g = stand ? 165 : 100;
                b = stand ? 150 : 60;
            }
            else
            {
                // Ground: a grey track ring round the car on green grass.
                double dist = -1.0 / std::min(-0.02, d[1]) * std::sqrt(1 - d[1] * d[1]);
                bool track = dist > 2.5 && dist < 4.0;
                double shade = 0.6 + 0.4 * std::min(1.0, -d[1] * 3);
                r = (track ? 90 : 60) * shade;
                g = (track ? 90 : 125) * shade;
                b = (track ? 95 : 50) * shade;
            }
            p.Set(col, row, Clamp255(r), Clamp255(g), Clamp255(b));
        }
    return p;
}

// The sun's glow for specular-like highlights: black except around the sun's direction.
Picture MakeSunFace(int face, int side)
{
    static const double sun[3] = {0.45, 0.75, -0.48};
    Picture p(side, side);
    for (int row = 0; row < side; row++)
        for (int col = 0; col < side; col++)
        {
            double d[3];
            FaceDirection(face, col, row, side, d);
            double c = std::max(0.0, d[0] * sun[0] + d[1] * sun[1] + d[2] * sun[2]);
            double glow = std::pow(c, 40) + 0.25 * std::pow(c, 6);
            p.Set(col, row, Clamp255(255 * glow), Clamp255(235 * glow), Clamp255(190 * glow));
        }
    return p;
}

// ---- the model ----

struct V3
{
    float x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 Normalised(V3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}

// A mesh grown face by face; becomes one geob with a single burst of triangles.
struct Mesh
{
    std::vector<float> v, n, t, c;
    std::vector<uint16_t> idx;
    bool colours = false;

    uint16_t Vertex(V3 p, V3 nrm, float u, float tv, V3 col = {1, 1, 1})
    {
        v.insert(v.end(), {p.x, p.y, p.z});
        n.insert(n.end(), {nrm.x, nrm.y, nrm.z});
        t.insert(t.end(), {u, tv});
        c.insert(c.end(), {col.x, col.y, col.z});
        return (uint16_t)(v.size() / 3 - 1);
    }
    // A flat quad, corners counter-clockwise seen from outside, with texture corners
    // (u0, v0) at a and (u1, v1) at c.
    void Quad(V3 a, V3 b, V3 cc, V3 d, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1, V3 col = {1, 1, 1})
    {
        V3 nrm = Normalised(Cross(b - a, d - a));
        uint16_t i0 = Vertex(a, nrm, u0, v0, col), i1 = Vertex(b, nrm, u1, v0, col);
        uint16_t i2 = Vertex(cc, nrm, u1, v1, col), i3 = Vertex(d, nrm, u0, v1, col);
        idx.insert(idx.end(), {i0, i1, i2, i0, i2, i3});
    }
    // An axis-aligned box; texture coordinates follow the face's extent over `tile` units.
    void Box(V3 lo, V3 hi, float tile, bool top = true, bool bottom = true)
    {
        float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
        auto U = [tile](float a) { return a / tile + 0.5f; };
        Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, U(x0), U(y0), U(x1), U(y1)); // +z
        Quad({x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, U(x1), U(y0), U(x0), U(y1)); // -z
        Quad({x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, U(z1), U(y0), U(z0), U(y1)); // +x
        Quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, U(z0), U(y0), U(z1), U(y1)); // -x
        if (top)
            Quad({x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}, U(x0), U(z1), U(x1), U(z0));
        if (bottom)
            Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, U(x0), U(z0), U(x1), U(z1));
    }

    DGeob *ToGeob(DGeode *geode, int material) const
    {
        DGeob *g = new DGeob(geode);
        g->materialIndex = material;
        g->vertexCount = g->normalCount = g->tvertCount = (int32_t)(v.size() / 3);
        g->vertices = (float *)malloc(v.size() * sizeof(float));
        g->normals = (float *)malloc(n.size() * sizeof(float));
        g->tverts = (float *)malloc(t.size() * sizeof(float));
        memcpy(g->vertices, v.data(), v.size() * sizeof(float));
        memcpy(g->normals, n.data(), n.size() * sizeof(float));
        memcpy(g->tverts, t.data(), t.size() * sizeof(float));
        if (colours)
        {
            g->vcolCount = g->vertexCount;
            g->vcols = (float *)malloc(c.size() * sizeof(float));
            memcpy(g->vcols, c.data(), c.size() * sizeof(float));
        }
        g->indexCount = (int32_t)idx.size();
        g->indices = (uint16_t *)malloc(idx.size() * sizeof(uint16_t));
        memcpy(g->indices, idx.data(), idx.size() * sizeof(uint16_t));
        g->bursts = 1;
        g->burstStart[0] = 0;
        g->burstCount[0] = g->indexCount;
        g->burstMaterial[0] = 0;
        g->burstVPP[0] = 3;
        return g;
    }
};

// A wheel lying along z at centre (cx, cy, cz): tread band and both side walls, or (rimOnly)
// just the outer disc with the rim picture.
void Wheel(Mesh &m, float cx, float cy, float cz, float radius, float width, bool rimOnly, float outer)
{
    const int seg = 20;
    const double pi = 3.14159265358979;
    float zo = cz + outer * width / 2, zi = cz - outer * width / 2;
    float zhi = cz + width / 2, zlo = cz - width / 2;
    for (int i = 0; i < seg; i++)
    {
        double a0 = 2 * pi * i / seg, a1 = 2 * pi * (i + 1) / seg;
        V3 p0 = {cx + radius * (float)std::cos(a0), cy + radius * (float)std::sin(a0), 0};
        V3 p1 = {cx + radius * (float)std::cos(a1), cy + radius * (float)std::sin(a1), 0};
        if (rimOnly)
        {
            // The disc sits a little outside the wall so it never fights the tyre for depth.
            float z = zo + outer * 0.01f;
            V3 nrm = {0, 0, outer};
            auto uv = [&](V3 p, float &u, float &tv) {
                u = 0.5f + (p.x - cx) / (2 * radius);
                tv = 0.5f - (p.y - cy) / (2 * radius);
            };
            float u0, v0, u1, v1;
            uv(p0, u0, v0);
            uv(p1, u1, v1);
            uint16_t c0 = m.Vertex({cx, cy, z}, nrm, 0.5f, 0.5f);
            uint16_t i0 = m.Vertex({p0.x, p0.y, z}, nrm, u0, v0);
            uint16_t i1 = m.Vertex({p1.x, p1.y, z}, nrm, u1, v1);
            if (outer > 0)
                m.idx.insert(m.idx.end(), {c0, i0, i1});
            else
                m.idx.insert(m.idx.end(), {c0, i1, i0});
            continue;
        }
        float u0 = (float)i / seg * 2, u1 = (float)(i + 1) / seg * 2;
        m.Quad({p0.x, p0.y, zhi}, {p0.x, p0.y, zlo}, {p1.x, p1.y, zlo}, {p1.x, p1.y, zhi}, u0, 0, u1, 1);
        // The inner side wall; the outer one is the rim's disc.
        V3 nrm = {0, 0, -outer};
        uint16_t c0 = m.Vertex({cx, cy, zi}, nrm, 0.5f, 0.5f);
        uint16_t i0 = m.Vertex({p0.x, p0.y, zi}, nrm, u0, 0.05f);
        uint16_t i1 = m.Vertex({p1.x, p1.y, zi}, nrm, u1, 0.05f);
        if (outer > 0)
            m.idx.insert(m.idx.end(), {c0, i1, i0});
        else
            m.idx.insert(m.idx.end(), {c0, i0, i1});
    }
}

DMaterial *NewMaterial(const char *name, const char *texture, float shininess, float r, float g, float b)
{
    DMaterial *m = new DMaterial();
    m->name = name;
    const float amb[4] = {r * 0.3f, g * 0.3f, b * 0.3f, 1}, dif[4] = {r, g, b, 1};
    const float spec[4] = {0.6f, 0.6f, 0.6f, 1}, emi[4] = {0, 0, 0, 1};
    memcpy(m->ambient, amb, sizeof(amb));
    memcpy(m->diffuse, dif, sizeof(dif));
    memcpy(m->specular, spec, sizeof(spec));
    memcpy(m->emission, emi, sizeof(emi));
    m->shininess = shininess;
    if (texture)
        m->texNames[m->texNameCount++] = texture;
    return m;
}

bool WriteModel(const std::string &rel)
{
    DGeode geode("car");
    // Material names link to the "shader_" groups of edit.shd; "chassis" has no group, so the
    // editor makes its shader from the material and loads images/chassis.tga for it. The body
    // is painted on every side, so the paint shows whichever way the model has turned.
    enum
    {
        M_BODY,
        M_GLASS,
        M_TYRE,
        M_RIM,
        M_LIGHTS,
        M_CHASSIS
    };
    geode.AddMaterial(NewMaterial("body", "paint.tga", 40, 0.9f, 0.1f, 0.1f));
    geode.AddMaterial(NewMaterial("glass", "glass.bmp", 80, 0.3f, 0.4f, 0.5f));
    geode.AddMaterial(NewMaterial("tyre", "tyre.jpg", 5, 0.2f, 0.2f, 0.2f));
    geode.AddMaterial(NewMaterial("rim", "rim.tga", 60, 0.8f, 0.8f, 0.8f));
    geode.AddMaterial(NewMaterial("lights", "glow.jpg", 10, 1, 1, 1));
    geode.AddMaterial(NewMaterial("chassis", "chassis.tga", 20, 0.4f, 0.4f, 0.4f));

    // The car runs along x (front at +x), up is +y, width along z. Units are metres.
    Mesh body;
    body.Box({-2.1f, 0.35f, -0.9f}, {2.1f, 0.85f, 0.9f}, 4.2f, true, true);
    // Wheel arches stand out a little over each wheel.
    for (float x : {-1.35f, 1.35f})
        for (float z : {-0.92f, 0.92f})
            body.Box({x - 0.45f, 0.6f, z - 0.05f}, {x + 0.45f, 0.88f, z + 0.05f}, 4.2f, true, true);
    // Cabin: a sloped greenhouse whose roof is paint and whose four sides are glass.
    const V3 b0 = {-1.2f, 0.85f, 0.8f}, b1 = {0.8f, 0.85f, 0.8f}, b2 = {0.8f, 0.85f, -0.8f}, b3 = {-1.2f, 0.85f, -0.8f};
    const V3 t0 = {-0.9f, 1.35f, 0.65f}, t1 = {0.2f, 1.35f, 0.65f}, t2 = {0.2f, 1.35f, -0.65f}, t3 = {-0.9f, 1.35f, -0.65f};
    body.Quad(t0, t1, t2, t3, 0.3f, 0.3f, 0.7f, 0.7f);
    Mesh glass;
    glass.Quad(b0, b1, t1, t0);
    glass.Quad(b1, b2, t2, t1);
    glass.Quad(b2, b3, t3, t2);
    glass.Quad(b3, b0, t0, t3);

    Mesh tyres, rims;
    for (float x : {-1.35f, 1.35f})
        for (float z : {-0.85f, 0.85f})
        {
            float outer = z > 0 ? 1.0f : -1.0f;
            Wheel(tyres, x, 0.36f, z, 0.36f, 0.26f, false, outer);
            Wheel(rims, x, 0.36f, z, 0.36f * 0.97f, 0.26f, true, outer);
        }

    // Lamps carry vertex colours: white at the front, red at the back, amber indicators.
    Mesh lights;
    lights.colours = true;
    const V3 white = {1, 1, 0.9f}, red = {1, 0.05f, 0.05f}, amber = {1, 0.55f, 0};
    // A lamp on the front (+x) or back (-x) face, wound to face outwards.
    auto lamp = [&lights](float x, float y0, float y1, float z0, float z1, V3 col) {
        if (x > 0)
            lights.Quad({x, y0, z1}, {x, y0, z0}, {x, y1, z0}, {x, y1, z1}, 0, 1, 1, 0, col);
        else
            lights.Quad({x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, 0, 1, 1, 0, col);
    };
    for (float s : {-1.0f, 1.0f})
    {
        lamp(2.11f, 0.62f, 0.78f, s * 0.33f, s * 0.77f, white);
        lamp(-2.11f, 0.6f, 0.75f, s * 0.3f, s * 0.8f, red);
        lamp(2.11f, 0.5f, 0.56f, s * 0.25f, s * 0.35f, amber);
    }

    // Chassis: a splitter under the nose and a rear wing on two struts.
    Mesh chassis;
    chassis.Box({1.7f, 0.28f, -0.85f}, {2.25f, 0.33f, 0.85f}, 0.5f);
    chassis.Box({-2.05f, 1.05f, -0.85f}, {-1.7f, 1.1f, 0.85f}, 0.5f);
    for (float z : {-0.5f, 0.5f})
        chassis.Box({-1.92f, 0.85f, z - 0.03f}, {-1.82f, 1.05f, z + 0.03f}, 0.5f);

    geode.AddGeob(body.ToGeob(&geode, M_BODY));
    geode.AddGeob(glass.ToGeob(&geode, M_GLASS));
    geode.AddGeob(tyres.ToGeob(&geode, M_TYRE));
    geode.AddGeob(rims.ToGeob(&geode, M_RIM));
    geode.AddGeob(lights.ToGeob(&geode, M_LIGHTS));
    geode.AddGeob(chassis.ToGeob(&geode, M_CHASSIS));

    QFile file(Out(rel).c_str(), QFile::WRITE);
    return geode.ExportKMF(&file);
}

const char *const kSettings =
    "; Lacquer settings for the sample car.\n"
    "; The root window holds the 768x576 view, the panels right of and under it, and the\n"
    "; 950x340 chooser dialogs at (25,280).\n"
    "resolution\n"
    "{\n"
    "  width=768+16+10+150+56\n"
    "  height=800\n"
    "  bits=24\n"
    "  fullscreen=0\n"
    "}\n"
    "view\n"
    "{\n"
    "  width=768\n"
    "  height=576\n"
    "}\n"
    "; The model to edit and the radius it is scaled to.\n"
    "prefs\n"
    "{\n"
    "  model=models/car.kmf\n"
    "  size=4\n"
    "}\n"
    "graphics\n"
    "{\n"
    "  fog=0\n"
    "  motionblur=0\n"
    "}\n";

const char *const kRendererOptions =
    "; Renderer options for the editor.\n"
    "renderer\n"
    "{\n"
    "  paint\n"
    "  {\n"
    "    wireframe=0\n"
    "    normals=0\n"
    "    triangles=1\n"
    "  }\n"
    "  use_array_elements=0\n"
    "  single_pass=0\n"
    "  use_envmaps=1\n"
    "  ; The two cube maps: six face pictures each, %s standing for posx, negx, posy, negy,\n"
    "  ; posz and negz. Without cubemap0 a built-in sky-and-ground gradient is used.\n"
    "  cubemap0=images/track_%s.jpg\n"
    "  cubemap1=images/sun_%s.tga\n"
    "}\n";

// The first group is the one the editor edits: paint, road dirt and a reflection.
const char *const kShaders =
    "; Shaders of the sample car. Each shader_<name> group is found by the material <name>.\n"
    "shader_body\n"
    "{\n"
    "  cull=back\n"
    "  fog=1\n"
    "  ; Layer 0: the paint, lit, with a specular highlight.\n"
    "  layer0\n"
    "  {\n"
    "    map=paint.tga\n"
    "    mipmap=0\n"
    "    mag_filter=linear\n"
    "    min_filter=linear\n"
    "    texenv=modulate\n"
    "    depthfunc=lequal\n"
    "    depthwrite=1\n"
    "    shininess=40\n"
    "    specular=0.9 0.9 0.9 1\n"
    "  }\n"
    "  ; Layer 1: dirt and scratches from the layered picture, alpha-blended over the paint.\n"
    "  layer1\n"
    "  {\n"
    "    map=dirt.psd\n"
    "    mipmap=0\n"
    "    blendfunc=blend\n"
    "    alphafunc=greater 8\n"
    "    depthfunc=equal\n"
    "    depthwrite=0\n"
    "    texscale_s=1.5\n"
    "    texscale_t=1.5\n"
    "    texenv=modulate\n"
    "  }\n"
    "  ; Layer 2: the track's environment reflected off the lacquer, tinted by the paint.\n"
    "  layer2\n"
    "  {\n"
    "    map=$trackenvmap\n"
    "    blendfunc=dst_color one\n"
    "    depthfunc=lequal\n"
    "    depthwrite=0\n"
    "    texgen_s=reflection_map\n"
    "    texgen_t=reflection_map\n"
    "    texgen_r=reflection_map\n"
    "    texenv=replace\n"
    "  }\n"
    "}\n"
    "shader_glass\n"
    "{\n"
    "  cull=none\n"
    "  layer0\n"
    "  {\n"
    "    map=glass.bmp\n"
    "    mipmap=0\n"
    "    mag_filter=linear\n"
    "    min_filter=linear\n"
    "    blendfunc=blend\n"
    "    alphafunc=greater 128\n"
    "    depthwrite=0\n"
    "  }\n"
    "  layer1\n"
    "  {\n"
    "    map=$cubemap0\n"
    "    blendfunc=add\n"
    "    alphafunc=always\n"
    "    depthwrite=0\n"
    "    texgen_s=reflection_map\n"
    "    texgen_t=reflection_map\n"
    "    texgen_r=reflection_map\n"
    "  }\n"
    "}\n"
    "shader_tyre\n"
    "{\n"
    "  cull=back\n"
    "  layer0\n"
    "  {\n"
    "    map=tyre.jpg\n"
    "    min_filter=nearest_mipmap_linear\n"
    "    texscale_s=2\n"
    "    texenv=modulate\n"
    "  }\n"
    "  ; Layer 1 darkens the tread with the dirt picture through the combiner.\n"
    "  layer1\n"
    "  {\n"
    "    map=dirt.psd\n"
    "    blendfunc=filter\n"
    "    texscale=3\n"
    "    texscale_q=1\n"
    "    texenv=combiner interpolate texture one_minus_src_alpha previous src_color texture src_alpha\n"
    "  }\n"
    "}\n"
    "shader_rim\n"
    "{\n"
    "  cull=back\n"
    "  layer0\n"
    "  {\n"
    "    map=rim.tga\n"
    "    mipmap=0\n"
    "    mag_filter=nearest\n"
    "    min_filter=nearest\n"
    "    alphafunc=gequal 128\n"
    "    texenv=modulate\n"
    "    shininess=80\n"
    "    specular=1, 1, 1, 1\n"
    "  }\n"
    "  layer1\n"
    "  {\n"
    "    map=$tracksunmap\n"
    "    blendfunc=dst_color one\n"
    "    depthfunc=lequal\n"
    "    depthwrite=0\n"
    "    texgen_s=normal_map\n"
    "    texgen_t=normal_map\n"
    "    texgen_r=normal_map\n"
    "  }\n"
    "}\n"
    "shader_lights\n"
    "{\n"
    "  cull=disable\n"
    "  fog=0\n"
    "  layer0\n"
    "  {\n"
    "    map=glow.jpg\n"
    "    mipmap=0\n"
    "    texenv=modulate\n"
    "    emission=0.6 0.6 0.5 1\n"
    "  }\n"
    "  layer1\n"
    "  {\n"
    "    map=glow.jpg\n"
    "    blendfunc=one one\n"
    "    depthfunc=lequal\n"
    "    depthwrite=0\n"
    "    texenv=add\n"
    "  }\n"
    "}\n"
    "; Not used by the car: a sky dome shader, drawn without depth test or fog.\n"
    "shader_sky\n"
    "{\n"
    "  cull=front\n"
    "  fog=0\n"
    "  sky=1\n"
    "  layer0\n"
    "  {\n"
    "    map=paint.tga\n"
    "    mipmap=1\n"
    "    min_filter=nearest_mipmap_nearest\n"
    "    depthfunc=always\n"
    "    depthwrite=0\n"
    "    texgen_s=sphere_map\n"
    "    texgen_t=sphere_map\n"
    "  }\n"
    "  layer1\n"
    "  {\n"
    "    map=glow.jpg\n"
    "    blendfunc=one_minus_dst_color src_alpha_saturate\n"
    "    depthfunc=none\n"
    "  }\n"
    "}\n";

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        outDir = argv[1];
    mkdir(outDir.c_str(), 0755);
    mkdir(Out("models").c_str(), 0755);
    mkdir(Out("images").c_str(), 0755);

    bool ok = WriteText("lacquer.ini", kSettings) && WriteText("gfx.ini", kRendererOptions) &&
              WriteText("models/edit.shd", kShaders);

    Picture paint = MakePaint();
    Picture dirt(128, 128), scratches(128, 128);
    MakeDirt(dirt, scratches);
    Picture glass = MakeGlass(), tyre = MakeTyre(), rim = MakeRim(), glow = MakeGlow(), chassis = MakeChassis();
    ok = ok && WriteTGA("models/paint.tga", paint);
    ok = ok && WritePSD("models/dirt.psd", {&dirt, &scratches}, {"road dirt", "scratches"});
    ok = ok && WriteBMP("models/glass.bmp", glass);
    ok = ok && WriteJPEG("models/tyre.jpg", tyre, 85);
    ok = ok && WriteTGA("models/rim.tga", rim);
    ok = ok && WriteJPEG("models/glow.jpg", glow, 90);
    ok = ok && WriteTGA("images/chassis.tga", chassis);
    for (int f = 0; f < DCUBEMAP_FACES; f++)
    {
        Picture track = MakeTrackFace(f, 128), sun = MakeSunFace(f, 64);
        ok = ok && WriteJPEG(std::string("images/track_") + DCUBEMAP_FACE_NAMES[f] + ".jpg", track, 90);
        ok = ok && WriteTGA(std::string("images/sun_") + DCUBEMAP_FACE_NAMES[f] + ".tga", sun);
    }
    ok = ok && WriteModel("models/car.kmf");
    if (!ok)
    {
        fprintf(stderr, "gen_sample: writing into %s failed\n", outDir.c_str());
        return 1;
    }
    printf("gen_sample: wrote the sample into %s\n", outDir.c_str());
    return 0;
}
