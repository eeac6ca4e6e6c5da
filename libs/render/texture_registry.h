// The owner of the textures that shader maps load from picture files: one texture per file and
// sampling choice, so a picture used by several layers is read once, and a picture changed on
// disk is re-read into the same texture objects, so everything that uses it shows the change.
#ifndef RENDER_TEXTURE_REGISTRY_H
#define RENDER_TEXTURE_REGISTRY_H

#include "vireo/gl.h"
#include <string>
#include <vector>

class DTexture;
class DBitmapTexture;

// A texture of the picture file at 'path' with the given sampling, named after the file and
// repeating; a file that cannot be read gives a red stub, with a warning unless the caller gave
// its own. Owned by the caller.
DBitmapTexture *DMakeMapTexture(const char *path, bool mipmap, GLint minFilter, GLint magFilter, bool warn = true);
// Whether the file at 'path' reads as a picture; when not, the same warning as DMakeMapTexture.
bool DCheckMapPicture(const char *path);

class DTextureRegistry
{
public:
    DTextureRegistry();
    // Deletes every texture it made.
    ~DTextureRegistry();

    // The texture of the picture at 'path' sampled with the given mipmap choice and filters:
    // made and loaded the first time, the same object afterwards. A file that cannot be read
    // gives a red stub with a warning (unless warn is false: the caller said it); a later Reload
    // of the file puts the picture in.
    DTexture *Acquire(const char *path, bool mipmap, GLint minFilter, GLint magFilter, bool warn = true);
    // Re-reads the file into every texture made from it. False, the textures unchanged, when
    // the file cannot be read as a picture or is not known here.
    bool Reload(const char *path);
    // True when a texture was made from the file.
    bool Has(const char *path) const;
    // The files textures were made from, as absolute, clean paths.
    std::vector<std::string> GetPaths() const;
    // The texture objects made.
    int GetCount() const { return (int)entries.size(); }
    void Clear();

private:
    DTextureRegistry(const DTextureRegistry &) = delete;
    DTextureRegistry &operator=(const DTextureRegistry &) = delete;

    struct Entry
    {
        std::string key;  // normalised path
        bool mipmap;
        GLint minFilter, magFilter;
        DBitmapTexture *texture;
    };
    std::vector<Entry> entries;
};

#endif
