// The multi-pass renderer: draws every item of the render queue with its shader, packing
// consecutive layers onto texture units where they can share a pass.
#ifndef RENDER_RENDERER_H
#define RENDER_RENDERER_H

#include "render/geobbuffers.h"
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
struct DPass;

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

// What one draw of the render queue shows (DRenderer::Render). The defaults draw every item whose
// geob is not hidden, each shader with all its layers, the overlays the renderer's flags ask for,
// and sky shaders through the camera SetCamera installed. A caller that draws the queue several
// ways in a frame says so here instead of changing the shaders, geobs, flags or camera.
struct DDrawOptions
{
    // Only the items drawn with this shader; none: every item.
    const DShader *only = nullptr;
    // Of this shader only the layers firstLayer .. endLayer - 1 are drawn, planned into passes as
    // if they were the whole shader (its pass statistics stay those of the whole); other shaders
    // are drawn whole.
    const DShader *ranged = nullptr;
    int firstLayer = 0;
    int endLayer = 0;
    // Which of the overlays the flags ask for are drawn (DRF_PAINT_WIREFRAME, DRF_PAINT_NORMALS).
    uint32_t overlays = DRF_PAINT_WIREFRAME | DRF_PAINT_NORMALS;
    // The camera of this draw, whose sky projection sky shaders use; none: SetCamera's.
    const DCamera *camera = nullptr;
};

class DRenderer
{
public:
    static constexpr int MAX_CUBEMAPS = 100;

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
    void Render(DShaderRender *queue, const DDrawOptions &options = DDrawOptions());
    void EndFrame();

    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags = f; }
    void ToggleFlags(uint32_t f) { flags ^= f; }
    bool IsForcedSinglePass() const { return forcedSinglePass; }
    // Static geometry in buffer objects (on by default; the option "graphics.vbo"). Used only
    // when the context has them; otherwise the geobs are drawn from client arrays.
    void SetBufferObjects(bool wanted) { buffersWanted = wanted; }
    bool IsUsingBufferObjects() const { return buffersWanted && buffersAvailable; }
    DDrawStats *GetDrawStats() const { return drawStats; }
    DCubeMap *GetCubeMap(int i) const { return (i >= 0 && i < MAX_CUBEMAPS) ? cubeMaps[i] : nullptr; }
    DPipe *GetPipe() const { return pipe; }
    // The texture units a pass may use: the pipe's count (1 without a pipe).
    int GetUnitCount() const;

private:
    uint32_t flags;
    bool forcedSinglePass;
    DCamera *camera;
    QGLContext *context;

    bool buffersWanted;
    uint32_t seenBufferDeletions = 0; // DGeobBufferDeletions() when the pipe last forgot its buffers
    bool buffersAvailable;

    // The usable arrays of the geob being drawn (client memory, for the overlays), and where OpenGL
    // takes them from: offsets into arrayBuffer and elementBuffer, or the same client pointers
    // when those are 0.
    GLuint arrayBuffer;
    GLuint elementBuffer;
    const void *vertexSource;
    const void *normalSource;
    const void *texCoordSource;
    const void *colorSource;
    const void *indexSource;
    GLenum primitive;
    DGeobArrays arrays;

    DPipe *pipe;
    DCubeMap *cubeMaps[MAX_CUBEMAPS];
    DDrawStats *drawStats;
    float viewMatrix[16];

    void ResetTextureUnits();
    void SetupGeob(DShader *shader, DGeob *geob);
    // The framebuffer and lighting state of a pass, from the plan and its first layer.
    void SetupPassState(const DPass &pass, const DShaderLayer *first);
    // A layer's own state on the current unit: texture matrix, coordinate generation,
    // texturing, binding and texture environment.
    void SetupUnit(const DShaderLayer *layer);
    void SetTexCoordArray();
    void DrawElements();
    // Plans the passes of the shader's layers first .. end - 1 (one per layer on unit 0 in
    // single-pass mode) and draws them; a plan of all the layers goes into the shader's stats.
    void RenderPasses(DShader *shader, int first, int end);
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
