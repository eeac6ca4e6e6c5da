// Shaders: how one surface of a model is drawn, layer by layer, and the loader that reads them
// from the "shader_" groups of an info-tree file.
#ifndef RENDER_SHADER_H
#define RENDER_SHADER_H

#include "vireo/gl.h"
#include <cstdint>
#include <string>

#include "vireo/qstring.h"

class QInfo;
class DTexture;
class DMaterial;

const int DSHADER_MAX_LAYERS = 8;
const int DSHADER_MAX_PASSES = 16;

// DShader::flags
enum
{
    DSHADER_CULL_BACK = 1,
    DSHADER_CULL_FRONT = 2,
    DSHADER_FOG = 8,
    DSHADER_SKY = 16,
};

// DShaderLayer::flags
enum
{
    DSL_MIPMAP = 0x1,
    DSL_DEPTH_TEST_OFF = 0x800,
    DSL_DEPTH_WRITE = 0x1000,
    DSL_BLEND = 0x10000,
};

// Filled by the renderer while it draws a shader: the passes of the last draw and the texture
// units each pass used.
struct DShaderStats
{
    int passes;
    int units[DSHADER_MAX_PASSES];
};

// One texture layer of a shader. The editor changes these fields in place between frames.
class DShaderLayer
{
public:
    DShaderLayer();

    uint32_t flags;
    GLenum blendSrc;
    GLenum blendDst;
    GLenum depthFunc;
    GLenum alphaFunc;
    float alphaRef; // 0..1
    GLenum texEnv;
    GLenum combineRGB;
    GLenum combineSrc[3];
    GLenum combineOp[3];
    float rgbScale;
    GLenum texGen[4]; // s, t, r, q; 0 = off
    int shininess;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float texScale[4]; // s, t, r, q
    GLenum magFilter;
    GLenum minFilter;
    DTexture *texture; // not owned
};

class DShader
{
public:
    DShader();
    ~DShader();

    // Creates zeroed pass statistics when there are none.
    void EnsureStats();
    // Makes a one-layer shader from a model material's first texture and colours.
    bool CreateFromMaterial(DMaterial *material);

    const char *GetName() const { return name.GetText(); }
    int GetLayerCount() const { return layerCount; }
    DShaderLayer *GetLayer(int i) { return (i >= 0 && i < DSHADER_MAX_LAYERS) ? &layer[i] : nullptr; }
    DShaderStats *GetStats() const { return stats; }

    DShaderLayer layer[DSHADER_MAX_LAYERS];
    int layerCount; // only the first layerCount layers are drawn
    QString name;
    uint32_t flags;
    DShaderStats *stats; // owned; null until EnsureStats

private:
    DShader(const DShader &) = delete;
    DShader &operator=(const DShader &) = delete;
};

// Severity of something the loader finds in a shader file.
enum DDiagnosticSeverity
{
    DDIAG_WARNING,
    DDIAG_ERROR,
};

// Receives what the loader finds wrong in a shader file, one finding a call: the file the caller
// named (may be empty), the line of the entry the finding is about (0 when it is about no line),
// its severity and its text (one line, without the place in front).
class DShaderDiagnostics
{
public:
    virtual void Report(const char *file, int line, DDiagnosticSeverity severity, const char *text) = 0;

protected:
    ~DShaderDiagnostics() = default;
};

// Gives each finding to the log as a warning (an error as an error), "<file>:<line>: " in front
// when the file is named: what the loader does when the caller gives no sink of its own.
class DLogDiagnostics : public DShaderDiagnostics
{
public:
    void Report(const char *file, int line, DDiagnosticSeverity severity, const char *text) override;
};

// How DShaderLoader::Parse reads a group and whom it tells of what it finds.
struct DShaderParseOptions
{
    // Without textures the layers get none (the fields alone, for comparing and writing).
    bool loadTextures = true;
    // With checkMaps (and no textures) each map is still read as a picture, so that a map that
    // can't be read gets its finding.
    bool checkMaps = false;
    // The shader file, handed to the sink with each finding; not copied.
    const char *file = nullptr;
    // Where the findings go; none: to the log through DLogDiagnostics.
    DShaderDiagnostics *diagnostics = nullptr;
};

// Turns one "shader_" group of an info tree into a DShader, each value through the readers of
// render/shadervalue.h: a value that does not read as it is written is a finding for the sink.
class DShaderLoader
{
public:
    // Fills the shader from the group; dir is the shader file's directory with its trailing
    // separator, or "". False (with a finding) when the group is not a "shader_" group. Every
    // finding names the line of the entry it is about, including what the picture readers say
    // about a map.
    static bool Parse(QInfo *info, const char *group, DShader *shader, const char *dir,
                      const DShaderParseOptions &options = DShaderParseOptions());

    // The texture of a map word: the renderer's cube map for "$cubemap0"/"$trackenvmap" and
    // "$cubemap1"/"$tracksunmap" (none, with a warning, without a renderer), else as
    // CreateMapTexture.
    static DTexture *ResolveMap(const char *dir, DShaderLayer *layer, const char *map, const char *shaderName);
    // The file a map name opens: "dir/map" (dir ends with its separator, so the path may hold
    // two; the file system reads that as one), the map alone when it is absolute (a picture on
    // another drive, where no relative name reaches it) or the directory is empty (relative to
    // the current directory; joining "" and the name with "/" would point at the root).
    static std::string MapFile(const char *dir, const char *map);
    // Loads MapFile(dir, map) as a repeating texture with the layer's mipmap choice and filters; a
    // file that cannot be read gives a red 1x1 stub. The texture is not owned by any shader.
    static DTexture *CreateMapTexture(const char *dir, DShaderLayer *layer, const char *map);
};

#endif
