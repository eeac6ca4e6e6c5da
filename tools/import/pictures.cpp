// Picture files of imported materials: TGA encoding and locating the source's picture files.
#include "pictures.h"

#include "vireo/findfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The header stores each size as two bytes, low byte first, so w and h must lie in 0..65535: a
// width of 300 gives 44 and 1.
std::vector<uint8_t> MakeTGA(int w, int h, const uint8_t *bgraTopDown)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 2; // uncompressed true colour
    out[12] = (uint8_t)(w & 0xff);
    out[13] = (uint8_t)(w >> 8);
    out[14] = (uint8_t)(h & 0xff);
    out[15] = (uint8_t)(h >> 8);
    out[16] = 32;
    out[17] = 8; // 8 alpha bits, rows bottom-up
    size_t row = (size_t)w * 4;
    out.reserve(out.size() + row * (size_t)h);
    // Rows arrive top first but the header promises bottom-up order, so copying starts at the last
    // row; otherwise the picture would appear upside down.
    for (int y = h - 1; y >= 0; y--)
    {
        const uint8_t *p = bgraTopDown + row * (size_t)y;
        out.insert(out.end(), p, p + row);
    }
    return out;
}

std::vector<uint8_t> MakeSwatchTGA(const float rgba[4])
{
    // The negated test also sends NaN to 0, so lroundf only sees values between 0 and 1: 0.5 gives
    // 127.5, rounded to 128.
    auto byte = [](float f) {
        if (!(f > 0.0f))
            return (uint8_t)0;
        if (f >= 1.0f)
            return (uint8_t)255;
        return (uint8_t)lroundf(f * 255.0f);
    };
    const int side = 4;
    uint8_t px[side * side * 4];
    for (int i = 0; i < side * side; i++)
    {
        // Red and blue swap places because MakeTGA takes B, G, R, A; rgba[3] is ignored and the
        // swatch is opaque.
        px[4 * i + 0] = byte(rgba[2]);
        px[4 * i + 1] = byte(rgba[1]);
        px[4 * i + 2] = byte(rgba[0]);
        px[4 * i + 3] = 255;
    }
    return MakeTGA(side, side, px);
}

std::string PathBaseName(const std::string &path)
{
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FindSourcePicture(const std::string &texPath, const std::string &sourceDir, bool &renamed)
{
    renamed = false;
    std::string base = PathBaseName(texPath);
    if (sourceDir.empty() || base.empty())
        return "";
    std::string given = texPath;
    std::replace(given.begin(), given.end(), '\\', '/');
    fs::path src(sourceDir);
    fs::path g(given);
    // On POSIX "C:\art\wood.tga" is not absolute, so the first candidate lands below sourceDir;
    // the second, sourceDir/wood.tga, can still find the picture.
    const std::string candidates[] = {(g.is_absolute() ? g : src / g).generic_string(), (src / base).generic_string()};
    for (const std::string &c : candidates)
    {
        std::error_code ec;
        if (fs::is_regular_file(c, ec))
            return c;
    }
    // Looser matching starts only after both exact candidates failed, so an exact bare name wins
    // over a loose match of the full path.
    for (const std::string &c : candidates)
    {
        std::string found;
        if (QFindFile(c.c_str(), found))
        {
            renamed = true;
            return found;
        }
    }
    return "";
}

std::string MapNameInside(const std::string &file, const std::string &outDir)
{
    std::error_code ec;
    // Both paths are made canonical first, since lexically_relative compares text only and would
    // misjudge symbolic links or a relative outDir.
    fs::path from = fs::weakly_canonical(outDir.empty() ? fs::path(".") : fs::path(outDir), ec);
    fs::path to = ec ? fs::path() : fs::weakly_canonical(fs::path(file), ec);
    if (ec || to.empty())
        return "";
    // With outDir "/m/out", "/m/out/tex/a.tga" gives "tex/a.tga", while "/m/tex/a.tga" gives
    // "../tex/a.tga" and is refused.
    fs::path rel = to.lexically_relative(from);
    if (rel.empty() || rel.is_absolute() || *rel.begin() == "..")
        return "";
    return rel.generic_string();
}

std::string SafeExtension(const char *hint)
{
    std::string ext;
    // Dropped characters don't count towards the limit of 8, and a null hint acts as an empty one,
    // ending as "bin".
    for (const char *p = hint ? hint : ""; *p && ext.size() < 8; p++)
        if (isalnum((unsigned char)*p))
            ext += (char)tolower((unsigned char)*p);
    // Some writers name JPEG data "jpeg"; the image readers know it by ".jpg".
    if (ext == "jpeg")
        ext = "jpg";
    return ext.empty() ? "bin" : ext;
}
