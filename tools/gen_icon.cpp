// Draws the program's icon: a lacquered red ball (lit from the upper left, with a glint and the
// darker ground reflected in its lower half) on a dark rounded square, as RGBA PNG files of the
// sizes the desktop's icon theme asks for:
//   gen_icon FOLDER [SIZE...]   writes FOLDER/lacquer-SIZE.png (default sizes 48 128 256)
// Everything is computed, so the pictures are made at build time and nothing binary is kept.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Color
{
    float r, g, b, a;
};

Color Mix(const Color &x, const Color &y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Whether (x, y), in units of the icon's side, lies in the rounded square.
bool InSquare(float x, float y)
{
    const float m = 0.03f, r = 0.2f; // margin and corner radius
    float cx = std::clamp(x, m + r, 1.0f - m - r), cy = std::clamp(y, m + r, 1.0f - m - r);
    if (x < m || x > 1.0f - m || y < m || y > 1.0f - m)
        return false;
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The colour at (x, y), y downwards, of a point known to lie in the square.
Color Shade(float x, float y)
{
    const Color top = {0.20f, 0.24f, 0.30f, 1.0f}, bottom = {0.07f, 0.09f, 0.12f, 1.0f};
    Color c = Mix(top, bottom, y);
    const float bx = 0.5f, by = 0.5f, br = 0.33f;
    float dx = (x - bx) / br, dy = (y - by) / br;
    float d2 = dx * dx + dy * dy;
    if (d2 > 1.0f) {
        // The ball's soft shadow on the square.
        float sx = (x - bx - 0.04f) / (br * 1.05f), sy = (y - by - 0.06f) / (br * 1.05f);
        float s = std::exp(-std::max(0.0f, std::sqrt(sx * sx + sy * sy) - 1.0f) * 12.0f);
        return Mix(c, {0.0f, 0.0f, 0.0f, 1.0f}, 0.45f * s);
    }
    float nz = std::sqrt(1.0f - d2);
    // Light from the upper left and in front; the eye looks along z.
    const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
    float diffuse = std::max(0.0f, dx * lx + dy * ly + nz * lz);
    float hx = lx, hy = ly, hz = lz + 1.0f; // half vector
    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    float spec = std::pow(std::max(0.0f, (dx * hx + dy * hy + nz * hz) / hl), 60.0f);
    const Color paint = {0.78f, 0.06f, 0.12f, 1.0f};
    Color ball = {paint.r * (0.18f + 0.9f * diffuse), paint.g * (0.18f + 0.9f * diffuse),
                  paint.b * (0.18f + 0.9f * diffuse), 1.0f};
    // The clear coat reflects the sky above the horizon and the dark ground below it.
    float fresnel = 0.06f + 0.5f * std::pow(1.0f - nz, 3.0f);
    Color reflected = dy < 0.1f ? Color{0.75f, 0.82f, 0.95f, 1.0f} : Color{0.05f, 0.05f, 0.06f, 1.0f};
    ball = Mix(ball, reflected, fresnel);
    ball = Mix(ball, {1.0f, 1.0f, 1.0f, 1.0f}, std::min(1.0f, spec * 1.2f));
    return ball;
}

// One picture of side n, 4x4 samples a pixel: the corners and the ball's edge are smooth.
std::vector<uint8_t> Draw(int n)
{
    std::vector<uint8_t> px((size_t)n * n * 4);
    const int ss = 4;
    for (int py = 0; py < n; py++) {
        for (int pxi = 0; pxi < n; pxi++) {
            Color sum = {0, 0, 0, 0};
            for (int sy = 0; sy < ss; sy++) {
                for (int sx = 0; sx < ss; sx++) {
                    float x = (pxi + (sx + 0.5f) / ss) / n, y = (py + (sy + 0.5f) / ss) / n;
                    if (!InSquare(x, y))
                        continue;
                    Color c = Shade(x, y);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + 1.0f};
                }
            }
            uint8_t *p = &px[((size_t)py * n + pxi) * 4];
            if (sum.a > 0.0f) {
                // Colour averaged over the covered samples; coverage as alpha (straight alpha).
                p[0] = (uint8_t)std::lround(std::clamp(sum.r / sum.a, 0.0f, 1.0f) * 255.0f);
                p[1] = (uint8_t)std::lround(std::clamp(sum.g / sum.a, 0.0f, 1.0f) * 255.0f);
                p[2] = (uint8_t)std::lround(std::clamp(sum.b / sum.a, 0.0f, 1.0f) * 255.0f);
            }
            p[3] = (uint8_t)std::lround(sum.a / (ss * ss) * 255.0f);
        }
    }
    return px;
}

bool WriteRGBA(const std::string &path, const std::vector<uint8_t> &px, int n)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, n, n, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < n; y++)
        png_write_row(png, px.data() + (size_t)y * n * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: gen_icon FOLDER [SIZE...]\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; i++) {
        int n = atoi(argv[i]);
        if (n < 16 || n > 1024) {
            fprintf(stderr, "gen_icon: size '%s' is not from 16 to 1024\n", argv[i]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty())
        sizes = {48, 128, 256};
    for (int n : sizes) {
        std::string path = std::string(argv[1]) + "/lacquer-" + std::to_string(n) + ".png";
        if (!WriteRGBA(path, Draw(n), n)) {
            fprintf(stderr, "gen_icon: can't write '%s'\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
