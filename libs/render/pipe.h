// DPipe: a shadow copy of the OpenGL state the shader renderer changes many times per frame.
// Every setter compares with the copy and calls OpenGL only on a difference. Other code changes
// OpenGL directly, so the copy is re-read from OpenGL with Sync at the start of every frame; from
// then until the frame ends every change of that state goes through the copy, or is put back
// (pushed and popped attributes) by the code that makes it.
//
// Test builds (CMake option LACQUER_GL_CHECK, on with LACQUER_SANITIZE) hold the frame to that:
// Check compares the copy with OpenGL after every pass and DKeptState compares OpenGL's state
// before and after code that must put it back; a difference ends the program with what differs.
#ifndef RENDER_PIPE_H
#define RENDER_PIPE_H

#include "vireo/gl.h"
#include <cstdint>
#include <memory>
#include <string>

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

// A texture unit's environment: the mode and the combiner settings.
struct DTexEnv
{
    GLenum mode;
    GLenum combineRGB;
    GLenum source[3];
    GLenum operand[3];
    float rgbScale;
};

struct DPipeUnit
{
    uint32_t flags; // DPU_* bits

    // Known state of the unit, each with a flag saying whether it is known at all: Sync forgets
    // these (other code may have changed them), and the next set reads them from OpenGL.
    GLuint bound2D, boundCube;
    bool bound2DKnown, boundCubeKnown;
    DTexEnv env;
    bool envKnown;
    GLenum texGen[4]; // per coordinate; 0 = unknown
    float texMatrix[16];
    bool texMatrixKnown;
    GLuint texCoordBuffer;
    const void *texCoordPointer;
    bool texCoordKnown;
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
    // Makes a texture unit (0-based) the one the per-unit calls below act on. OpenGL's active
    // unit and client unit follow only when a call needs them, so moving through units whose
    // state is already right costs nothing.
    void SelectUnit(int unit);
    // Makes OpenGL's active and client units the selected one, for direct OpenGL calls on it.
    void ApplyUnit();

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

    // State without a capability code, each compared with the cache first.
    void BlendFunc(GLenum src, GLenum dst);
    void CullFace(GLenum face);
    void DepthFunc(GLenum func);
    void AlphaFunc(GLenum func, float ref);
    void Shininess(int shininess);
    // Texture binding, environment, coordinate generation mode (coordinate 0..3 = s..q) and
    // texture matrix of the current unit. LoadTextureMatrix selects the GL_TEXTURE matrix mode.
    void BindTexture(GLenum target, GLuint id);
    void TexEnv(const DTexEnv &env);
    void TexEnvMode(GLenum mode);
    void TexGenMode(int coord, GLenum mode);
    void LoadTextureMatrix(const float m[16]);

    // Array sources: a buffer object (0 for client memory) and the pointer or offset in it.
    // The vertex array has 3 floats a vertex, normals 3, colours 3, coordinates 2.
    void BindArrayBuffer(GLuint buffer);
    void BindElementBuffer(GLuint buffer);
    void VertexPointer(GLuint buffer, const void *p);
    void NormalPointer(GLuint buffer, const void *p);
    void ColorPointer(GLuint buffer, const void *p);
    void TexCoordPointer(GLuint buffer, const void *p); // current unit
    // Whether the context has buffer objects (GL_ARB_vertex_buffer_object entry points).
    static bool HasBufferObjects();

    // Reads the real OpenGL state into the cache, and forgets the state it does not read back.
    void Sync();
    // Forgets the state Sync does not read (bindings, environments, matrices, pointers); each
    // is read from OpenGL when it is next set.
    void Forget();
    // Forgets only the buffer bindings and array pointers (after buffer objects were deleted).
    void ForgetBuffers();
    // Prints the cache with a label through the debug channel.
    void Dump(const char *label) const;

    // Whether Check and DKeptState compare (a test build, and not switched off).
    static bool IsChecking();
    // Switches the comparison off for code that counts OpenGL calls, and on again.
    static void SetChecking(bool on);
    // The state the cache knows that OpenGL holds otherwise, one "what: cache X, OpenGL Y" line
    // each; "" when they agree. Reads OpenGL (putting its active units back), in any build.
    std::string Differences() const;
    // When checking: on a difference, prints where and the differences and aborts.
    void Check(const char *where) const;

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

    // The cached values of CullFace, DepthFunc, AlphaFunc and Shininess (read only: set them
    // through those calls).
    GLenum cullFace;
    GLenum depthFunc;
    GLenum alphaFunc;
    float alphaRef;
    int shininess;

private:
    DPipeUnit units[MAX_UNITS];
    uint32_t clientArrays;
    uint32_t enables;
    GLenum matrixMode;
    int curTexUnit;
    int serverUnit; // OpenGL's active texture unit; -1 unknown
    int clientUnit; // OpenGL's client active texture unit; -1 unknown
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    int textureUnits;

    bool synced = false; // the state Sync reads has been read once
    GLenum blendSrc, blendDst;
    bool blendKnown;
    GLuint arrayBuffer, elementBuffer;
    bool arrayBufferKnown, elementBufferKnown;
    struct ArraySource
    {
        GLuint buffer;
        const void *p;
        bool known;
    } vertexSource, normalSource, colorSource;

    void ApplyServerUnit();
    void ApplyClientUnit();
    bool SameSource(ArraySource &src, GLuint buffer, const void *p);
    void ReadSource(ArraySource &src, GLenum pointerName, GLenum bindingName);
    void ReadTexEnv(DPipeUnit &u);
    void SetCap(int code, bool on);
    void SetClient(uint32_t bit, GLenum array, bool on);
    void SetColor(float *cache, GLenum pname, float r, float g, float b, float a);
    // Makes this copy OpenGL's whole state for the first 'units' units, all of it known,
    // without changing OpenGL's (its active units are put back).
    void ReadAll(int units);
    // What this copy knows that 'real' (read with ReadAll) says otherwise.
    std::string Compare(const DPipe &real) const;

    friend class DKeptState;
};

// Around code that changes OpenGL state outside the cache and puts it back: when checking, the
// state the cache tracks is read at the start and must read the same at the end.
class DKeptState
{
public:
    DKeptState(const char *where, int units);
    ~DKeptState();

private:
    const char *where;
    int units;
    std::unique_ptr<DPipe> before;

    DKeptState(const DKeptState &) = delete;
    DKeptState &operator=(const DKeptState &) = delete;
};

#endif
