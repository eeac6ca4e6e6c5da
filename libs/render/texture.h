// OpenGL textures: the texture object, the bitmap texture that uploads a 32-bit picture, the cube
// map, the pool that shares one texture per file name, and the model library's settings.
#ifndef RENDER_TEXTURE_H
#define RENDER_TEXTURE_H

#include "vireo/gl.h"
#include <cstdint>

#include "vireo/qstring.h"

#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif
#ifndef GL_TEXTURE_WRAP_R
#define GL_TEXTURE_WRAP_R 0x8072
#endif

class QBitMap;
class QGLContext;
class QInfo;
class DShaderRender;
class DTextureRegistry;

// The smallest power of 2 that is at least n (1 for n <= 1). A rounding flag of 1 is reported as
// not implemented and still rounds up. Values above 2^30 answer 2^30 (the largest power of 2 an
// int holds) instead of overflowing.
int QNearestPowerOf2(int n, int round = 0);

// The largest texture side a bitmap may ask for; larger bitmaps are refused when uploaded.
const int DTEXTURE_MAX_SIZE = 16384;

// Flag bits of a texture.
enum
{
    DTF_ALPHA = 1,  // the image has alpha
    DTF_MIPMAP = 2, // build mipmaps when uploading (on by default)
    DTF_STUB = 4,   // stands in for a picture file that could not be read
};

class DTexture
{
public:
    DTexture();
    virtual ~DTexture();
    virtual const char *ClassName() const { return "texture2D"; }

    // Stores the size; a second call is refused.
    void SetSize(int w, int h);
    // Mipmaps on or off; only before the GL texture exists.
    void EnableMipmap(bool on);
    void SetMinFilter(GLint filter);
    void SetMagFilter(GLint filter);
    void SetWrap(GLint s, GLint t, GLint r);
    void Bind();
    void SetName(const char *n);
    // Makes the GL texture with storage of the set size and no pixels.
    void Create();
    // Gives the existing GL texture storage of the set size and its sampling state.
    void Allocate();

    GLuint GetTexID() const { return texID; }
    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags = f; }
    void SetAlpha(bool on) { flags = on ? (flags | DTF_ALPHA) : (flags & ~(uint32_t)DTF_ALPHA); }
    bool HasAlpha() const { return (flags & DTF_ALPHA) != 0; }
    bool IsMipmapped() const { return (flags & DTF_MIPMAP) != 0; }
    bool IsStub() const { return (flags & DTF_STUB) != 0; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    const char *GetName() const { return name.GetText(); }
    GLenum GetTarget() const { return target; }
    bool IsCubeMap() const { return target == GL_TEXTURE_CUBE_MAP; }
    GLint GetMinFilter() const { return minFilter; }
    GLint GetMagFilter() const { return magFilter; }
    GLint GetWrapS() const { return wrapS; }
    GLint GetWrapT() const { return wrapT; }
    GLint GetWrapR() const { return wrapR; }
    QGLContext *GetGLContext() const { return glContext; }

protected:
    QGLContext *glContext;
    GLuint texID;
    uint32_t flags;
    int width, height;
    QString name;
    GLenum target;
    GLint minFilter, magFilter;
    GLint wrapS, wrapT, wrapR;

private:
    DTexture(const DTexture &) = delete;
    DTexture &operator=(const DTexture &) = delete;
};

// The six faces of a cube map, in the order of their GL targets.
const int DCUBEMAP_FACES = 6;
extern const char *const DCUBEMAP_FACE_NAMES[DCUBEMAP_FACES]; // "posx", "negx", ... "negz"

class DCubeMap : public DTexture
{
public:
    DCubeMap();
    const char *ClassName() const override { return "cubemap"; }

    // Uploads six 32-bit bitmaps (rows bottom-up, as the image readers make them) in the order
    // of DCUBEMAP_FACE_NAMES. Faces are scaled to one power-of-2 square side where needed.
    // False (with a message) when a face is missing or unusable; the map is then unchanged.
    bool SetFaces(QBitMap *const faces[DCUBEMAP_FACES]);
    // Reads six image files named by the pattern, "%s" standing for the face names. False with
    // a message naming the pattern and the face when any of them cannot be used.
    bool LoadFaces(const char *pattern);
    // Fills the map with a sky-and-ground gradient: a bright sky over the horizon, dark ground
    // below it, side pixels wide.
    bool MakeGradient(int side);
};

// The unit direction a cube-map face looks along at (sc, tc), both -1..1 across the face with
// tc = -1 its top row; the faces follow the GL cube-map layout (posx, negx, posy, negy, posz,
// negz).
void DCubeFaceDirection(int face, double sc, double tc, double d[3]);

// Loads the renderer's first two cube maps from the keys "cubemap0" and "cubemap1" of an info
// tree (in the group, or at the top level); without a usable "cubemap0" the first map gets the
// built-in gradient. Needs a current GL context; without one nothing is loaded.
class DRenderer;
void DLoadCubeMaps(DRenderer *renderer, QInfo *info, const char *group);

// The texture made from a 32-bit RGBA bitmap (rows bottom-up). Sizes are padded to powers of 2
// with the picture in the upper left corner; the texture keeps no pixels.
class DBitmapTexture : public DTexture
{
public:
    DBitmapTexture();
    explicit DBitmapTexture(QBitMap *bm);
    const char *ClassName() const override { return "bitmapTexture"; }

    // Sizes, creates and uploads; false (with a message) when the bitmap cannot be used.
    bool CreateFromBitmap(QBitMap *bm);
    // Puts a new picture, of any size, into the same GL texture object (made first when there is
    // none yet), so everything that uses the texture shows it. False (with a message, the old
    // picture kept) when the bitmap cannot be used.
    bool Reload(QBitMap *bm);

protected:
    bool Upload(QBitMap *bm, bool reuse);

    QBitMap *bitmap; // valid during the upload only
    int bmWidth, bmHeight;
};

// Names to textures, so loaders can share one texture per file. Names are owned copies; the
// textures are not owned.
class DTexturePool
{
public:
    explicit DTexturePool(int capacity = 3000);
    ~DTexturePool();

    bool Add(const char *name, DTexture *tex);
    DTexture *Find(const char *name) const;
    void Clear();
    int GetCount() const { return count; }
    int GetCapacity() const { return capacity; }

private:
    char **names;
    DTexture **textures;
    int32_t capacity;
    int32_t count;

    DTexturePool(const DTexturePool &) = delete;
    DTexturePool &operator=(const DTexturePool &) = delete;
};

// Bit of DLibSettings::flags that turns texture sharing through the pool on.
const uint32_t DLIB_SHARE_TEXTURES = 1;

// The model library's process-wide settings.
class DLibSettings
{
public:
    DLibSettings();
    ~DLibSettings();

    bool ShareTextures() const { return (flags & DLIB_SHARE_TEXTURES) != 0; }

    uint32_t flags;                   // bit 0: share textures through the pool (off)
    DTexturePool *texturePool;        // owned, capacity 3000
    DTexture *defaultEnvMap;          // none; materials that want an environment map use it
    DShaderRender *shaderRender;      // the registered render queue, none until start-up sets it
    DTextureRegistry *textureRegistry; // owner of shader map textures when set (not owned here)

private:
    DLibSettings(const DLibSettings &) = delete;
    DLibSettings &operator=(const DLibSettings &) = delete;
};

// The one settings object, constructed before main and destroyed at exit.
extern DLibSettings dlibSettings;

#endif
