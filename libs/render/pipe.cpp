// The OpenGL state cache: compare with the shadow copy, call OpenGL only on a difference.
#include "render/pipe.h"

#include "vireo/gl.h"
#include "vireo/log.h"

#include <cstring>

#ifndef GL_MAX_TEXTURE_UNITS_ARB
#define GL_MAX_TEXTURE_UNITS_ARB 0x84E2
#endif
#ifndef GL_TEXTURE0_ARB
#define GL_TEXTURE0_ARB 0x84C0
#endif
#ifndef GL_TEXTURE_CUBE_MAP
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif

namespace {

// OpenGL capability and cache bit of each code; unit codes keep their bit in the unit record.
struct CapInfo
{
    GLenum cap;
    uint32_t bit;
    bool perUnit;
};

const CapInfo kCaps[DPC_COUNT] = {
    {GL_LIGHTING, DPE_LIGHTING, false},
    {GL_LIGHT0, DPE_LIGHT0, false},
    {GL_DEPTH_TEST, DPE_DEPTH_TEST, false},
    {GL_CULL_FACE, DPE_CULL_FACE, false},
    {GL_POLYGON_OFFSET_FILL, DPE_POLYGON_OFFSET_FILL, false},
    {GL_ALPHA_TEST, DPE_ALPHA_TEST, false},
    {0, DPE_DEPTH_WRITE, false}, // glDepthMask
    {GL_BLEND, DPE_BLEND, false},
    {GL_FOG, DPE_FOG, false},
    {GL_TEXTURE_2D, DPU_TEXTURE_2D, true},
    {GL_TEXTURE_CUBE_MAP, DPU_TEXTURE_CUBE, true},
    {GL_TEXTURE_GEN_S, DPU_TEXGEN_S, true},
    {GL_TEXTURE_GEN_T, DPU_TEXGEN_T, true},
    {GL_TEXTURE_GEN_R, DPU_TEXGEN_R, true},
    {GL_TEXTURE_GEN_Q, DPU_TEXGEN_Q, true},
};

void SetColor4(float *dst, float r, float g, float b, float a)
{
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
    dst[3] = a;
}

} // namespace

DPipe::DPipe()
    : cullFace(GL_BACK), depthFunc(GL_LESS), alphaFunc(GL_ALWAYS), alphaRef(0.0f), shininess(0), clientArrays(0),
      enables(0), matrixMode(GL_MODELVIEW), curTexUnit(0), textureUnits(1)
{
    for (int i = 0; i < MAX_UNITS; i++)
    {
        units[i].flags = 0;
        units[i].texEnvMode = GL_REPLACE;
    }
    SetColor4(ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    SetColor4(diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    SetColor4(specular, 0, 0, 0, 1.0f);
    SetColor4(emission, 0, 0, 0, 1.0f);

    // Without multitexturing the query may fail or answer 0; one unit is what such a context
    // has. More than the records we keep are not used.
    GLint n = 0;
    if (glActiveTextureARB)
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &n);
    if (n < 1)
        n = 1;
    if (n > MAX_UNITS)
        n = MAX_UNITS;
    textureUnits = n;
}

uint32_t DPipe::GetUnitFlags(int unit) const
{
    if (unit < 0 || unit >= MAX_UNITS)
        return 0;
    return units[unit].flags;
}

void DPipe::SetCap(int code, bool on)
{
    const CapInfo &ci = kCaps[code];
    uint32_t &word = ci.perUnit ? units[curTexUnit].flags : enables;
    if (((word & ci.bit) != 0) == on)
        return;
    if (code == DPC_DEPTH_WRITE)
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    else if (on)
        glEnable(ci.cap);
    else
        glDisable(ci.cap);
    if (on)
        word |= ci.bit;
    else
        word &= ~ci.bit;
}

void DPipe::Enable(int code)
{
    if (code < 0 || code >= DPC_COUNT)
    {
        QWarn("DPipe:Enable(%d) unknown", code);
        return;
    }
    SetCap(code, true);
}

void DPipe::Disable(int code)
{
    if (code < 0 || code >= DPC_COUNT)
    {
        QWarn("DPipe:Disable(%d) unknown", code);
        return;
    }
    SetCap(code, false);
}

void DPipe::MatrixMode(GLenum mode)
{
    if (mode == matrixMode)
        return;
    glMatrixMode(mode);
    matrixMode = mode;
}

void DPipe::SelectUnit(int unit)
{
    if (unit == curTexUnit)
        return;
    if (unit < 0 || unit >= MAX_UNITS)
        return;
    curTexUnit = unit;
    if (glActiveTextureARB)
        glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (glClientActiveTextureARB)
        glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

void DPipe::EnableTexCoordArray()
{
    DPipeUnit &u = units[curTexUnit];
    if (u.flags & DPU_TEXCOORD_ARRAY)
        return;
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags |= DPU_TEXCOORD_ARRAY;
}

void DPipe::DisableTexCoordArray()
{
    DPipeUnit &u = units[curTexUnit];
    if (!(u.flags & DPU_TEXCOORD_ARRAY))
        return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags &= ~(uint32_t)DPU_TEXCOORD_ARRAY;
}

void DPipe::SetClient(uint32_t bit, GLenum array, bool on)
{
    if (((clientArrays & bit) != 0) == on)
        return;
    if (on)
    {
        glEnableClientState(array);
        clientArrays |= bit;
    }
    else
    {
        glDisableClientState(array);
        clientArrays &= ~bit;
    }
}

void DPipe::EnableVertexArray()
{
    SetClient(DPA_VERTEX, GL_VERTEX_ARRAY, true);
}
void DPipe::DisableVertexArray()
{
    SetClient(DPA_VERTEX, GL_VERTEX_ARRAY, false);
}
void DPipe::EnableColorArray()
{
    SetClient(DPA_COLOR, GL_COLOR_ARRAY, true);
}
void DPipe::DisableColorArray()
{
    SetClient(DPA_COLOR, GL_COLOR_ARRAY, false);
}
void DPipe::EnableNormalArray()
{
    SetClient(DPA_NORMAL, GL_NORMAL_ARRAY, true);
}
void DPipe::DisableNormalArray()
{
    SetClient(DPA_NORMAL, GL_NORMAL_ARRAY, false);
}

void DPipe::SetColor(float *cache, GLenum pname, float r, float g, float b, float a)
{
    if (cache[0] == r && cache[1] == g && cache[2] == b && cache[3] == a)
        return;
    SetColor4(cache, r, g, b, a);
    glMaterialfv(GL_FRONT_AND_BACK, pname, cache);
}

void DPipe::SetAmbient(float r, float g, float b, float a)
{
    SetColor(ambient, GL_AMBIENT, r, g, b, a);
}
void DPipe::SetDiffuse(float r, float g, float b, float a)
{
    SetColor(diffuse, GL_DIFFUSE, r, g, b, a);
}
void DPipe::SetSpecular(float r, float g, float b, float a)
{
    SetColor(specular, GL_SPECULAR, r, g, b, a);
}
void DPipe::SetEmission(float r, float g, float b, float a)
{
    SetColor(emission, GL_EMISSION, r, g, b, a);
}

void DPipe::Sync()
{
    auto readBit = [](uint32_t &word, uint32_t bit, GLenum cap) {
        if (glIsEnabled(cap))
            word |= bit;
        else
            word &= ~bit;
    };
    readBit(enables, DPE_ALPHA_TEST, GL_ALPHA_TEST);
    readBit(enables, DPE_LIGHTING, GL_LIGHTING);
    readBit(enables, DPE_LIGHT0, GL_LIGHT0);
    readBit(enables, DPE_DEPTH_TEST, GL_DEPTH_TEST);
    readBit(enables, DPE_CULL_FACE, GL_CULL_FACE);
    readBit(enables, DPE_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL);
    // Depth writes cannot be read back cheaply through the enable bits: switch them on.
    glDepthMask(GL_TRUE);
    enables |= DPE_DEPTH_WRITE;
    readBit(enables, DPE_BLEND, GL_BLEND);

    for (int u = 0; u < textureUnits; u++)
    {
        // Other code may have moved the active unit behind the cache's back, so the unit is
        // selected in OpenGL whatever the cache believes.
        curTexUnit = -1;
        SelectUnit(u);
        uint32_t &f = units[u].flags;
        readBit(f, DPU_TEXTURE_2D, GL_TEXTURE_2D);
        readBit(f, DPU_TEXTURE_CUBE, GL_TEXTURE_CUBE_MAP);
        readBit(f, DPU_TEXGEN_S, GL_TEXTURE_GEN_S);
        readBit(f, DPU_TEXGEN_T, GL_TEXTURE_GEN_T);
        readBit(f, DPU_TEXGEN_R, GL_TEXTURE_GEN_R);
        readBit(f, DPU_TEXGEN_Q, GL_TEXTURE_GEN_Q);
    }

    readBit(enables, DPE_FOG, GL_FOG);

    GLint v = 0;
    glGetIntegerv(GL_MATRIX_MODE, &v);
    matrixMode = (GLenum)v;

    GLfloat shin = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shin);
    shininess = (int)shin;
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glGetMaterialfv(GL_FRONT, GL_EMISSION, emission);

    glGetIntegerv(GL_CULL_FACE_MODE, &v);
    cullFace = (GLenum)v;
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    depthFunc = (GLenum)v;
    glGetIntegerv(GL_ALPHA_TEST_FUNC, &v);
    alphaFunc = (GLenum)v;
    glGetFloatv(GL_ALPHA_TEST_REF, &alphaRef);
}

void DPipe::Dump(const char *label) const
{
    QDebug("DPipe (%p): %s\n", (const void *)this, label ? label : "");
    QDebug("  arrays: 0x%x, enable 0x%x, matrixMode %d\n", clientArrays, enables, (int)matrixMode);
    QDebug("  cullFace %d, curTexUnit %d\n", (int)cullFace, curTexUnit);
    QDebug("  texture units: %d\n", textureUnits);
}
