// DPipe: a shadow copy of the OpenGL state the shader renderer changes many times per frame.
// Every setter compares with the copy and calls OpenGL only on a difference. Other code changes
// OpenGL directly, so the copy is re-read from OpenGL with Sync at the start of every frame.
#ifndef RENDER_PIPE_H
#define RENDER_PIPE_H

#include "vireo/gl.h"
#include <cstdint>

// Capability codes of DPipe::Enable and DPipe::Disable.
enum
{
    DPC_LIGHTING = 0,
    DPC_LIGHT0 = 1,
    DPC_DEPTH_TEST = 2,
    DPC_CULL_FACE = 3,
    DPC_POLYGON_OFFSET_FILL = 4,
    DPC_ALPHA_TEST = 5,
    DPC_DEPTH_WRITE = 6, // glDepthMask
    DPC_BLEND = 7,
    DPC_FOG = 8,
    DPC_TEXTURE_2D = 9,     // on the current unit
    DPC_TEXTURE_CUBE = 10,  // on the current unit
    DPC_TEXGEN_S = 11,      // on the current unit
    DPC_TEXGEN_T = 12,
    DPC_TEXGEN_R = 13,
    DPC_TEXGEN_Q = 14,
    DPC_COUNT = 15,
};

// Bits of DPipe::enables (capability codes 0 to 8).
enum
{
    DPE_LIGHTING = 1,
    DPE_LIGHT0 = 2,
    DPE_DEPTH_TEST = 4,
    DPE_CULL_FACE = 8,
    DPE_POLYGON_OFFSET_FILL = 16,
    DPE_ALPHA_TEST = 32,
    DPE_DEPTH_WRITE = 64,
    DPE_BLEND = 128,
    DPE_FOG = 256,
};

// Bits of a texture unit's flag word (capability codes 9 to 14 and the coordinate array).
enum
{
    DPU_TEXGEN_S = 1,
    DPU_TEXGEN_T = 2,
    DPU_TEXGEN_R = 4,
    DPU_TEXGEN_Q = 8,
    DPU_TEXCOORD_ARRAY = 16,
    DPU_TEXTURE_2D = 32,
    DPU_TEXTURE_CUBE = 64,
};

// Bits of DPipe::clientArrays.
enum
{
    DPA_VERTEX = 1,
    DPA_COLOR = 4,
    DPA_NORMAL = 8,
};

struct DPipeUnit
{
    uint32_t flags;    // DPU_* bits
    GLenum texEnvMode; // reserved; GL_REPLACE, nothing consults it
};

class DPipe
{
public:
    // The most texture units the cache keeps records for.
    static constexpr int MAX_UNITS = 16;

    // Needs a current context: the unit count is queried from OpenGL (clamped to 1 .. 16).
    DPipe();

    // Capability codes DPC_*; an unknown code is warned about and changes nothing.
    void Enable(int code);
    void Disable(int code);
    void MatrixMode(GLenum mode);
    // Moves the server and the client texture unit together (0-based unit).
    void SelectUnit(int unit);

    // Shortcuts on the current unit, cached like Enable.
    void EnableTexture2D() { Enable(DPC_TEXTURE_2D); }
    void DisableTexture2D() { Disable(DPC_TEXTURE_2D); }
    void EnableCubeMap() { Enable(DPC_TEXTURE_CUBE); }
    void DisableCubeMap() { Disable(DPC_TEXTURE_CUBE); }
    void EnableTexCoordArray();
    void DisableTexCoordArray();

    // Client arrays, cached on the client bit set.
    void EnableVertexArray();
    void DisableVertexArray();
    void EnableColorArray();
    void DisableColorArray();
    void EnableNormalArray();
    void DisableNormalArray();

    // Front-and-back material colours, compared component by component (exactly).
    void SetAmbient(float r, float g, float b, float a);
    void SetDiffuse(float r, float g, float b, float a);
    void SetSpecular(float r, float g, float b, float a);
    void SetEmission(float r, float g, float b, float a);

    // Reads the real OpenGL state into the cache.
    void Sync();
    // Prints the cache with a label through the debug channel.
    void Dump(const char *label) const;

    // Read access.
    int GetTextureUnits() const { return textureUnits; }
    int GetCurrentUnit() const { return curTexUnit; }
    uint32_t GetEnables() const { return enables; }
    bool IsEnabled(uint32_t dpeBit) const { return (enables & dpeBit) != 0; }
    uint32_t GetClientArrays() const { return clientArrays; }
    uint32_t GetUnitFlags(int unit) const;
    GLenum GetMatrixMode() const { return matrixMode; }
    const float *GetAmbient() const { return ambient; }
    const float *GetDiffuse() const { return diffuse; }
    const float *GetSpecular() const { return specular; }
    const float *GetEmission() const { return emission; }

    // Fields without a setter of their own: the renderer compares, calls OpenGL on a
    // difference and stores the new value itself.
    GLenum cullFace;
    GLenum depthFunc;
    GLenum alphaFunc;
    float alphaRef;
    int shininess;

    // The unit record of the current unit; the renderer sets DPU_TEXCOORD_ARRAY itself when it
    // enables the coordinate array directly.
    DPipeUnit &CurrentUnit() { return units[curTexUnit]; }

private:
    DPipeUnit units[MAX_UNITS];
    uint32_t clientArrays;
    uint32_t enables;
    GLenum matrixMode;
    int curTexUnit;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    int textureUnits;

    void SetCap(int code, bool on);
    void SetClient(uint32_t bit, GLenum array, bool on);
    void SetColor(float *cache, GLenum pname, float r, float g, float b, float a);
};

#endif
