// OpenGL textures, the bitmap upload with power-of-2 padding, the texture pool and the model
// library's settings.
#include "render/texture.h"

#include "vireo/gl.h"
#include <algorithm>
#include <cstring>

#include "vireo/bitmap.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/xwindow.h"

DLibSettings dlibSettings;

int QNearestPowerOf2(int n, int round)
{
    if (round == 1)
        QError("QNearestPowerOf2(); rounding not yet implemented");
    // 2^30 is the largest power of 2 an int holds; larger requests stop there rather than
    // shifting into the sign bit or looping for ever.
    const int top = 1 << 30;
    if (n >= top)
        return top;
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// ---- DTexture ----

DTexture::DTexture()
    : glContext(nullptr), texID(0), flags(DTF_MIPMAP), width(0), height(0), target(GL_TEXTURE_2D),
      minFilter(GL_LINEAR_MIPMAP_LINEAR), magFilter(GL_LINEAR), wrapS(GL_REPEAT), wrapT(GL_REPEAT),
      wrapR(GL_REPEAT)
{
}

DTexture::~DTexture()
{
    if (texID)
        glDeleteTextures(1, &texID);
}

void DTexture::SetSize(int w, int h)
{
    if (width || height)
    {
        QError("DTexture::SetSize() called twice for the same object");
        return;
    }
    width = w;
    height = h;
}

void DTexture::EnableMipmap(bool on)
{
    if (texID)
    {
        QWarn("DTexture:EnableMipmap() called after creation");
        return;
    }
    if (on)
        flags |= DTF_MIPMAP;
    else
        flags &= ~(uint32_t)DTF_MIPMAP;
}

void DTexture::SetMinFilter(GLint filter)
{
    minFilter = filter;
    if (texID)
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
}

void DTexture::SetMagFilter(GLint filter)
{
    magFilter = filter;
    if (texID)
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
}

void DTexture::SetWrap(GLint s, GLint t, GLint r)
{
    wrapS = s;
    wrapT = t;
    wrapR = r;
    Bind();
    glTexParameteri(target, GL_TEXTURE_WRAP_S, s);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, t);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, r);
}

void DTexture::Bind()
{
    glBindTexture(target, texID);
}

void DTexture::SetName(const char *n)
{
    name = n ? n : "";
}

static void ResetUnpack()
{
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

void DTexture::Create()
{
    glContext = QGLContext::GetCurrent();
    glGenTextures(1, &texID);
    Allocate();
}

void DTexture::Allocate()
{
    glBindTexture(target, texID);
    ResetUnpack();
    glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapS);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapT);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapR);
}

DCubeMap::DCubeMap()
{
    target = GL_TEXTURE_CUBE_MAP;
    // The generated directions sample up to the faces' edges: no wrapping onto the far side.
    wrapS = wrapT = wrapR = GL_CLAMP_TO_EDGE;
}

// ---- DBitmapTexture ----

DBitmapTexture::DBitmapTexture() : bitmap(nullptr), bmWidth(0), bmHeight(0)
{
}

DBitmapTexture::DBitmapTexture(QBitMap *bm) : bitmap(nullptr), bmWidth(0), bmHeight(0)
{
    CreateFromBitmap(bm);
}

// The largest side the current GL accepts, or the library's own cap without a context.
static int MaxTextureSide()
{
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    if (max <= 0 || max > DTEXTURE_MAX_SIZE)
        max = DTEXTURE_MAX_SIZE;
    return max;
}

// The padded copy of a picture. One buffer is kept between uploads so that loading many
// textures does not fault in fresh pages every time; a large one is released after its upload.
static uint8_t *paddingBuffer = nullptr;
static size_t paddingSize = 0;
static const size_t PADDING_KEEP = (size_t)16 << 20;

static uint8_t *PaddingBuffer(size_t size)
{
    if (size > paddingSize)
    {
        QFree(paddingBuffer);
        paddingBuffer = (uint8_t *)QMalloc(size);
        paddingSize = paddingBuffer ? size : 0;
    }
    return paddingBuffer;
}

static void ReleasePaddingBuffer()
{
    if (paddingSize > PADDING_KEEP)
    {
        QFree(paddingBuffer);
        paddingBuffer = nullptr;
        paddingSize = 0;
    }
}

bool DBitmapTexture::CreateFromBitmap(QBitMap *bm)
{
    return Upload(bm, false);
}

bool DBitmapTexture::Reload(QBitMap *bm)
{
    return Upload(bm, texID != 0);
}

bool DBitmapTexture::Upload(QBitMap *bm, bool reuse)
{
    if (!bm || !bm->GetBuffer() || bm->GetWidth() <= 0 || bm->GetHeight() <= 0)
    {
        QWarn("DBitmapTexture::CreateFromBitmap(); no picture to upload");
        return false;
    }
    if (bm->GetDepth() != 32)
    {
        QWarn("DBitmapTexture::CreateFromBitmap(); depth %d is not 32", bm->GetDepth());
        return false;
    }
    const int maxSide = MaxTextureSide();
    if (bm->GetWidth() > maxSide || bm->GetHeight() > maxSide)
    {
        QWarn("DBitmapTexture::CreateFromBitmap(); %dx%d too large for a texture (max %d)",
              bm->GetWidth(), bm->GetHeight(), maxSide);
        return false;
    }
    bitmap = bm;
    bmWidth = bm->GetWidth();
    bmHeight = bm->GetHeight();
    if (reuse)
    {
        // The same texture object takes the new picture, whatever its size.
        width = QNearestPowerOf2(bmWidth, 0);
        height = QNearestPowerOf2(bmHeight, 0);
    }
    else
        SetSize(QNearestPowerOf2(bmWidth, 0), QNearestPowerOf2(bmHeight, 0));
    if ((texID && !reuse) || width < bmWidth || height < bmHeight)
    {
        // A texture made twice, or sized before with something smaller than this picture.
        QWarn("DBitmapTexture::CreateFromBitmap(); texture already sized %dx%d", width, height);
        bitmap = nullptr;
        return false;
    }

    // Without a current context (a tool or a test that only reads files) there is nothing to
    // upload into, and the mipmap builder would fail inside: the texture stays a record of its
    // size and flags.
    if (!plat::HasCurrentContext())
    {
        bitmap = nullptr;
        return true;
    }

    const uint8_t *pixels = (const uint8_t *)bm->GetBuffer();
    const bool padding = width != bmWidth || height != bmHeight;
    const bool mipmap = (flags & DTF_MIPMAP) != 0;
    const int below = height - bmHeight;
    uint8_t *scratch = nullptr;
    if (padding)
    {
        // Mipmaps are built from a padded copy; a single level gets the picture and the zero
        // borders uploaded separately, which spares copying the picture.
        const size_t size = mipmap ? (size_t)width * (size_t)height * 4
                                   : std::max((size_t)width * (size_t)below,
                                              (size_t)(width - bmWidth) * (size_t)bmHeight) * 4;
        scratch = PaddingBuffer(size);
        if (!scratch)
        {
            QWarn("DBitmapTexture::CreateFromBitmap(); no memory for %dx%d", width, height);
            bitmap = nullptr;
            return false;
        }
        if (mipmap)
        {
            // The picture goes into the top-left corner: in bottom-up rows it fills the highest
            // rows; the columns to its right and the rows below it are transparent black.
            const size_t srcRow = (size_t)bmWidth * 4;
            const size_t dstRow = (size_t)width * 4;
            memset(scratch, 0, (size_t)below * dstRow);
            for (int i = 0; i < bmHeight; i++)
            {
                uint8_t *row = scratch + (size_t)(below + i) * dstRow;
                memcpy(row, pixels + (size_t)i * srcRow, srcRow);
                memset(row + srcRow, 0, dstRow - srcRow);
            }
            pixels = scratch;
        }
        else
            memset(scratch, 0, size);
    }

    if (reuse)
        Allocate();
    else
        Create();
    ResetUnpack();
    if (mipmap)
        gluBuild2DMipmaps(target, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else if (!padding)
        glTexImage2D(target, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    else
    {
        glTexSubImage2D(target, 0, 0, below, bmWidth, bmHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        if (below > 0)
            glTexSubImage2D(target, 0, 0, 0, width, below, GL_RGBA, GL_UNSIGNED_BYTE, scratch);
        if (width > bmWidth)
            glTexSubImage2D(target, 0, bmWidth, below, width - bmWidth, bmHeight, GL_RGBA,
                            GL_UNSIGNED_BYTE, scratch);
    }
    ReleasePaddingBuffer();
    bitmap = nullptr;
    return true;
}

// ---- DTexturePool ----

DTexturePool::DTexturePool(int cap) : names(nullptr), textures(nullptr), capacity(cap), count(0)
{
    if (capacity < 0)
        capacity = 0;
    if (capacity)
    {
        names = (char **)QCalloc(sizeof(char *) * (size_t)capacity);
        textures = (DTexture **)QCalloc(sizeof(DTexture *) * (size_t)capacity);
        if (!names || !textures)
        {
            QFree(names);
            QFree(textures);
            names = nullptr;
            textures = nullptr;
            capacity = 0;
        }
    }
}

DTexturePool::~DTexturePool()
{
    Clear();
    QFree(names);
    QFree(textures);
}

DTexture *DTexturePool::Find(const char *n) const
{
    if (!n)
        return nullptr;
    for (int i = 0; i < count; i++)
        if (strcmp(names[i], n) == 0)
            return textures[i];
    return nullptr;
}

bool DTexturePool::Add(const char *n, DTexture *tex)
{
    if (!n)
        return false;
    for (int i = 0; i < count; i++)
        if (strcmp(names[i], n) == 0)
            return true;
    if (count >= capacity)
    {
        QWarn("DTexturePool:Add(); max reached (%d)", capacity);
        return false;
    }
    char *copy = QStrDup(n);
    if (!copy)
        return false;
    names[count] = copy;
    textures[count] = tex;
    count++;
    return true;
}

void DTexturePool::Clear()
{
    for (int i = 0; i < count; i++)
    {
        QFree(names[i]);
        names[i] = nullptr;
        textures[i] = nullptr;
    }
    count = 0;
}

// ---- DLibSettings ----

DLibSettings::DLibSettings()
    : flags(0), texturePool(new DTexturePool(3000)), defaultEnvMap(nullptr), shaderRender(nullptr),
      textureRegistry(nullptr)
{
}

DLibSettings::~DLibSettings()
{
    delete texturePool;
    texturePool = nullptr;
}
