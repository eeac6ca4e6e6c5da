// The multi-pass renderer: draws every item of the render queue with its shader, packing
// consecutive layers onto texture units where they can share a pass.
#ifndef RENDER_RENDERER_H
#define RENDER_RENDERER_H

#include "vireo/gl.h"
#include <cstdint>

class QInfo;
class DPipe;
class DCamera;
class DCubeMap;
class DGeob;
class DShader;
class DShaderLayer;
class DShaderRender;

// DRenderer flags
enum
{
    DRF_SINGLE_PASS = 0x1,
    DRF_PAINT_TRIANGLES = 0x2,
    DRF_PAINT_NORMALS = 0x4,
    DRF_PAINT_WIREFRAME = 0x8,
    DRF_USE_ARRAY_ELEMENTS = 0x40,
    DRF_USE_ENVMAPS = 0x80,
};

// What the renderer drew since the last BeginFrame.
struct DDrawStats
{
    int triangles;
    int renderCalls;
};

class QGLContext;

class DRenderer
{
public:
    static constexpr int MAX_CUBEMAPS = 100;
    static constexpr int MAX_UNITS = 16;

    DRenderer();
    ~DRenderer();

    // Stores the state cache and checks the current context's extensions; falls back to
    // single-pass drawing when multitexturing falls short.
    void SetPipe(DPipe *pipe);
    // The GL context the renderer draws in (the caller's 3D view); null: the current one.
    // Set it before SetPipe, whose extension check asks this context.
    void SetContext(QGLContext *ctx) { context = ctx; }
    QGLContext *GetContext() const { return context; }
    // Reads the options of a group ("renderer" of "gfx.ini"). Always true.
    bool ReadOptions(QInfo *info, const char *group);
    void EnsureDrawStats();

    void BeginFrame();
    void SetCamera(DCamera *camera);
    void Render(DShaderRender *queue);
    void EndFrame();

    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags = f; }
    void ToggleFlags(uint32_t f) { flags ^= f; }
    bool IsForcedSinglePass() const { return forcedSinglePass; }
    DDrawStats *GetDrawStats() const { return drawStats; }
    DCubeMap *GetCubeMap(int i) const { return (i >= 0 && i < MAX_CUBEMAPS) ? cubeMaps[i] : nullptr; }
    DPipe *GetPipe() const { return pipe; }
    // The texture units a pass may use: the pipe's count clamped to 1..MAX_UNITS.
    int GetUnitCount() const;

private:
    uint32_t flags;
    bool forcedSinglePass;
    DCamera *camera;
    QGLContext *context;

    // The arrays of the geob being drawn.
    GLenum primitive;
    int indexCount;
    int vertexCount;
    const uint16_t *indices;
    const float *vertices;
    const float *normals;
    const float *texCoords;
    const float *colors;

    DPipe *pipe;
    int passUnit;
    DCubeMap *cubeMaps[MAX_CUBEMAPS];
    DDrawStats *drawStats;
    float viewMatrix[16];

    void ResetTextureUnits();
    void SetupGeob(DShader *shader, DGeob *geob);
    int SetupLayer(DShaderLayer *layer);
    void SetupTexture(DShaderLayer *layer);
    void SetLayerArrays();
    void DrawElements();
    void RenderSinglePass(DShader *shader);
    void RenderMultiPass(DShader *shader);
    void PaintWireframe();
    void PaintNormals();
    void BeginOverlay();
    void EndOverlay();

    DRenderer(const DRenderer &) = delete;
    DRenderer &operator=(const DRenderer &) = delete;
};

// The process-wide renderer the shader loader takes its special cube maps from; null until the
// program registers one.
DRenderer *DGetRenderer();
void DSetRenderer(DRenderer *renderer);

#endif
