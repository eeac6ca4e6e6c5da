// Shader map textures owned by file: loading once, stubs for missing files, reloading in place.
#include "render/texture_registry.h"

#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/filewatch.h"
#include "vireo/findfile.h"
#include "vireo/image.h"
#include "vireo/info.h"
#include "vireo/log.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The picture of a map file, and whether it has alpha (for BMP files: magenta keyed out).
std::unique_ptr<QBitMap> ReadPicture(const char *path, bool &alpha)
{
    alpha = false;
    if (!QFileExists(path))
        return nullptr;
    std::unique_ptr<QImage> img(new QImage(path));
    if (!img->IsLoaded() || img->GetWidth() <= 0 || img->GetHeight() <= 0)
        return nullptr;
    const char *file = QFileNamePart(path);
    if (strstr(file, ".bmp") || strstr(file, ".BMP"))
        alpha = img->KeyMagenta() > 0;
    else
        alpha = img->HasAlpha();
    return std::unique_ptr<QBitMap>(img.release());
}

// A one-pixel red picture standing in for a map that cannot be read.
std::unique_ptr<QBitMap> RedStub()
{
    std::unique_ptr<QBitMap> bm(new QBitMap(32, 1, 1));
    if (uint8_t *p = bm->GetBuffer())
    {
        p[0] = 255;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    }
    return bm;
}

void WarnStub(const char *path)
{
    QWarn("Can't load map '%s'; creating red stub image\n", path);
}

} // namespace

DBitmapTexture *DMakeMapTexture(const char *path, bool mipmap, GLint minFilter, GLint magFilter, bool warn)
{
    if (!path)
        path = "";
    // A name that differs from the file in letter case or separators reads the file, with a warning.
    const std::string file = QResolveFileName(path, "Map");
    bool alpha = false;
    std::unique_ptr<QBitMap> bm = ReadPicture(file.c_str(), alpha);
    const bool stub = !bm;
    if (stub)
    {
        if (warn)
            WarnStub(path);
        bm = RedStub();
    }
    DBitmapTexture *tex = new DBitmapTexture();
    if (stub)
        tex->SetFlags(tex->GetFlags() | DTF_STUB);
    tex->EnableMipmap(mipmap);
    tex->SetMinFilter(minFilter);
    tex->SetMagFilter(magFilter);
    tex->CreateFromBitmap(bm.get());
    tex->SetAlpha(alpha);
    tex->SetName(QFileNamePart(file.c_str()));
    tex->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    return tex;
}

bool DCheckMapPicture(const char *path)
{
    bool alpha = false;
    if (ReadPicture(QResolveFileName(path, "Map").c_str(), alpha))
        return true;
    WarnStub(path);
    return false;
}

DTextureRegistry::DTextureRegistry() {}

DTextureRegistry::~DTextureRegistry()
{
    Clear();
}

void DTextureRegistry::Clear()
{
    for (Entry &e : entries)
        delete e.texture;
    entries.clear();
}

DTexture *DTextureRegistry::Acquire(const char *path, bool mipmap, GLint minFilter, GLint magFilter, bool warn)
{
    if (!path)
        path = "";
    // Kept under the file's own name, which is the one watched and reloaded; a name that differs
    // from it in letter case or separators is warned about once, when the texture is made.
    std::string file;
    if (!QFindFile(path, file))
        file = path;
    std::string key = QFileWatcher::Normalise(file.c_str());
    for (const Entry &e : entries)
        if (e.key == key && e.mipmap == mipmap && e.minFilter == minFilter && e.magFilter == magFilter)
            return e.texture;

    DBitmapTexture *tex = DMakeMapTexture(path, mipmap, minFilter, magFilter, warn);
    entries.push_back({key, mipmap, minFilter, magFilter, tex});
    return tex;
}

bool DTextureRegistry::Reload(const char *path)
{
    if (!Has(path))
        return false;
    std::string key = QFileWatcher::Normalise(path);
    bool alpha = false;
    std::unique_ptr<QBitMap> bm = ReadPicture(path, alpha);
    if (!bm)
    {
        QWarn("Can't reload map '%s'; keeping the picture it had", path);
        return false;
    }
    bool ok = true;
    for (Entry &e : entries)
    {
        if (e.key != key)
            continue;
        if (e.texture->Reload(bm.get()))
            e.texture->SetFlags(e.texture->GetFlags() & ~(uint32_t)DTF_STUB);
        else
            ok = false;
        e.texture->SetAlpha(alpha);
        e.texture->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
    }
    return ok;
}

bool DTextureRegistry::Has(const char *path) const
{
    std::string key = QFileWatcher::Normalise(path);
    for (const Entry &e : entries)
        if (e.key == key)
            return true;
    return false;
}

std::vector<std::string> DTextureRegistry::GetPaths() const
{
    std::vector<std::string> paths;
    for (const Entry &e : entries)
        if (std::find(paths.begin(), paths.end(), e.key) == paths.end())
            paths.push_back(e.key);
    return paths;
}
