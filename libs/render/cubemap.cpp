// Filling cube maps: six face images from files, or a built-in sky-and-ground gradient, and the
// start-up step that gives the renderer's first two cube maps their pictures.
#include "render/renderer.h"
#include "render/texture.h"

#include "vireo/gl.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vireo/image.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/xwindow.h"

#ifndef GL_TEXTURE_CUBE_MAP_POSITIVE_X
#define GL_TEXTURE_CUBE_MAP_POSITIVE_X 0x8515
#endif
#ifndef GL_MAX_CUBE_MAP_TEXTURE_SIZE
#define GL_MAX_CUBE_MAP_TEXTURE_SIZE 0x851C
#endif

const char *const DCUBEMAP_FACE_NAMES[DCUBEMAP_FACES] = {"posx", "negx", "posy", "negy", "posz", "negz"};

// The side every face is uploaded with: the largest face side rounded up to a power of 2, within
// what the GL accepts.
static int CubeSide(int largest)
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &max);
    if (max <= 0)
        max = 512;
    int side = QNearestPowerOf2(largest, 0);
    return side > max ? max : side;
}

bool DCubeMap::SetFaces(QBitMap *const faces[DCUBEMAP_FACES])
{
    int largest = 0;
    for (int f = 0; f < DCUBEMAP_FACES; f++)
    {
        QBitMap *bm = faces[f];
        if (!bm || !bm->GetBuffer() || bm->GetDepth() != 32 || bm->GetWidth() <= 0 || bm->GetHeight() <= 0)
        {
            QWarn("DCubeMap: face %s has no 32-bit picture", DCUBEMAP_FACE_NAMES[f]);
            return false;
        }
        if (bm->GetWidth() != bm->GetHeight())
            QWarn("DCubeMap: face %s is %dx%d, not square; it is stretched", DCUBEMAP_FACE_NAMES[f], bm->GetWidth(),
                  bm->GetHeight());
        largest = std::max(largest, std::max(bm->GetWidth(), bm->GetHeight()));
    }
    const int side = CubeSide(largest);

    if (!texID)
        glGenTextures(1, &texID);
    glContext = QGLContext::GetCurrent();
    glBindTexture(GL_TEXTURE_CUBE_MAP, texID);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows, scaled;
    for (int f = 0; f < DCUBEMAP_FACES; f++)
    {
        // Cube-map faces are addressed with their first row at the top of the picture as seen
        // from inside the cube, while bitmaps keep their rows bottom-up: flip them.
        QBitMap *bm = faces[f];
        const int w = bm->GetWidth(), h = bm->GetHeight();
        const size_t rowBytes = (size_t)w * 4;
        rows.resize(rowBytes * (size_t)h);
        for (int y = 0; y < h; y++)
            memcpy(&rows[(size_t)y * rowBytes], bm->PixelAddress(0, h - 1 - y), rowBytes);
        const uint8_t *pixels = rows.data();
        if (w != side || h != side)
        {
            scaled.resize((size_t)side * side * 4);
            if (gluScaleImage(GL_RGBA, w, h, GL_UNSIGNED_BYTE, rows.data(), side, side, GL_UNSIGNED_BYTE,
                              scaled.data()) != 0)
            {
                QWarn("DCubeMap: face %s cannot be scaled to %dx%d", DCUBEMAP_FACE_NAMES[f], side, side);
                return false;
            }
            pixels = scaled.data();
        }
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels);
    }
    flags &= ~(uint32_t)DTF_MIPMAP;
    width = height = side;
    minFilter = GL_LINEAR;
    magFilter = GL_LINEAR;
    wrapS = wrapT = wrapR = GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, wrapR);
    return true;
}

// The file of one face: the pattern with its one "%s" replaced by the face name. The pattern is
// never used as a format string, so any other '%' in it is an ordinary character.
static bool FaceFile(const char *pattern, const char *face, std::string &out)
{
    const char *at = strstr(pattern, "%s");
    if (!at || strstr(at + 2, "%s"))
        return false;
    out.assign(pattern, (size_t)(at - pattern));
    out += face;
    out += at + 2;
    return true;
}

bool DCubeMap::LoadFaces(const char *pattern)
{
    std::string file;
    if (!pattern || !FaceFile(pattern, DCUBEMAP_FACE_NAMES[0], file))
    {
        QWarn("Cube map '%s' needs exactly one %%s for the face names", pattern ? pattern : "");
        return false;
    }
    QImage images[DCUBEMAP_FACES];
    QBitMap *faces[DCUBEMAP_FACES];
    for (int f = 0; f < DCUBEMAP_FACES; f++)
    {
        FaceFile(pattern, DCUBEMAP_FACE_NAMES[f], file);
        if (!images[f].Load(file.c_str()) || !images[f].GetBuffer())
        {
            QWarn("Can't load cube map face '%s'", file.c_str());
            return false;
        }
        faces[f] = &images[f];
    }
    if (!SetFaces(faces))
    {
        QWarn("Can't use the cube map faces of '%s'", pattern);
        return false;
    }
    SetName(pattern);
    return true;
}

// The gradient's colour seen in a direction whose height (y of the unit vector) is dy.
void DCubeFaceDirection(int face, double sc, double tc, double d[3])
{
    switch (face)
    {
    case 0: d[0] = 1; d[1] = -tc; d[2] = -sc; break;
    case 1: d[0] = -1; d[1] = -tc; d[2] = sc; break;
    case 2: d[0] = sc; d[1] = 1; d[2] = tc; break;
    case 3: d[0] = sc; d[1] = -1; d[2] = -tc; break;
    case 4: d[0] = sc; d[1] = -tc; d[2] = 1; break;
    default: d[0] = -sc; d[1] = -tc; d[2] = -1; break;
    }
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (int k = 0; k < 3; k++)
        d[k] /= len;
}

static void GradientColor(double dy, uint8_t *p)
{
    auto mix = [](double a, double b, double t) { return (uint8_t)std::lround(a + (b - a) * t); };
    if (dy >= 0)
    {
        // Sky: a pale haze at the horizon deepening to blue overhead.
        double t = std::sqrt(dy);
        p[0] = mix(235, 90, t);
        p[1] = mix(235, 150, t);
        p[2] = mix(230, 235, t);
    }
    else
    {
        // Ground: grey-brown at the horizon, darker straight down.
        double t = std::sqrt(-dy);
        p[0] = mix(95, 35, t);
        p[1] = mix(85, 30, t);
        p[2] = mix(70, 25, t);
    }
    p[3] = 255;
}

bool DCubeMap::MakeGradient(int side)
{
    if (side < 2)
        side = 2;
    QBitMap faces[DCUBEMAP_FACES];
    QBitMap *list[DCUBEMAP_FACES];
    for (int f = 0; f < DCUBEMAP_FACES; f++)
    {
        if (!faces[f].Alloc(32, side, side, 0))
            return false;
        list[f] = &faces[f];
        for (int row = 0; row < side; row++)
            for (int col = 0; col < side; col++)
            {
                // Face coordinates sc, tc in -1..1 at the texel centre; row 0 is the top row of
                // the face as uploaded (tc = -1). The direction follows the GL cube-map layout.
                double sc = (2.0 * col + 1) / side - 1, tc = (2.0 * row + 1) / side - 1;
                double d[3];
                DCubeFaceDirection(f, sc, tc, d);
                // SetFaces flips the bitmap's bottom-up rows, so the top row is bitmap row side-1.
                GradientColor(d[1], faces[f].PixelAddress(col, side - 1 - row));
            }
    }
    if (!SetFaces(list))
        return false;
    SetName("gradient");
    return true;
}

// The value of a key in the group, else at the top level of the tree.
static bool CubeMapKey(QInfo *info, const char *group, const char *key, QString &out)
{
    char path[256];
    if (group && *group)
    {
        snprintf(path, sizeof path, "%s.%s", group, key);
        if (info->GetString(path, out, nullptr) && !out.IsEmpty())
            return true;
    }
    return info->GetString(key, out, nullptr) && !out.IsEmpty();
}

void DLoadCubeMaps(DRenderer *renderer, QInfo *info, const char *group)
{
    if (!renderer || !QGLContext::GetCurrent())
        return;
    for (int i = 0; i < 2; i++)
    {
        DCubeMap *map = renderer->GetCubeMap(i);
        if (!map)
            continue;
        QString pattern;
        char key[16];
        snprintf(key, sizeof key, "cubemap%d", i);
        bool loaded = info && CubeMapKey(info, group, key, pattern) && map->LoadFaces(pattern.GetText());
        if (!loaded && i == 0)
            map->MakeGradient(64);
    }
}
