// The OpenGL state cache: compare with the shadow copy, call OpenGL only on a difference.
#include "render/pipe.h"

#include "vireo/gl.h"
#include "vireo/log.h"

#include <cstring>

namespace {

// OpenGL capability and cache bit of each code; unit codes keep their bit in the unit record.
struct CapInfo
{
    // 0 marks depth writing, which SetCap sends through glDepthMask because no glEnable capability
    // exists for it.
    GLenum cap;
    uint32_t bit;
    // Chooses the word that holds the bit: the selected unit's flags when true, the shared enables
    // word when false.
    bool perUnit;
};

// SetCap indexes this table with the code itself, so the rows must stay in the order of the DPC_
// values; a row out of place would switch another capability and record the wrong bit.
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

// Face culling, depth function, alpha test, matrix mode and shininess start at OpenGL's own
// initial values without asking the context. In a context that other code has already changed,
// Sync has to run before these copies can be relied on.
DPipe::DPipe()
    : cullFace(GL_BACK), depthFunc(GL_LESS), alphaFunc(GL_ALWAYS), alphaRef(0.0f), shininess(0), clientArrays(0),
      enables(0), matrixMode(GL_MODELVIEW), curTexUnit(0), serverUnit(0), clientUnit(0), textureUnits(1)
{
    for (int i = 0; i < MAX_UNITS; i++)
        units[i].flags = 0;
    // Bindings, blend factors, texture environments and pointers start as unknown, so each is read
    // from OpenGL when first set.
    Forget();
    // These four colours are OpenGL's initial material colours, so setting the same values first
    // thing costs no call.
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

// The bound is the number of records kept, not textureUnits, so a unit the context lacks can still
// be asked about; an index outside the records answers 0.
uint32_t DPipe::GetUnitFlags(int unit) const
{
    if (unit < 0 || unit >= MAX_UNITS)
        return 0;
    return units[unit].flags;
}

// The code must already be in range, which Enable and Disable check. The cached bit changes along
// with the OpenGL call, so the two stay in step.
void DPipe::SetCap(int code, bool on)
{
    const CapInfo &ci = kCaps[code];
    uint32_t &word = ci.perUnit ? units[curTexUnit].flags : enables;
    // Leaving before the unit is applied means a redundant call does not even switch the active
    // texture unit.
    if (((word & ci.bit) != 0) == on)
        return;
    // Texture enables act on OpenGL's active unit, which may still be an earlier one because
    // SelectUnit does not tell OpenGL.
    if (ci.perUnit)
        ApplyServerUnit();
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

// LoadTextureMatrix also goes through here and can leave the mode at GL_TEXTURE, so code that
// needs another matrix must set its mode again afterwards.
void DPipe::MatrixMode(GLenum mode)
{
    if (mode == matrixMode)
        return;
    glMatrixMode(mode);
    matrixMode = mode;
}

// Records the choice without calling OpenGL; the setters apply it when they have something to read
// or change. Selecting unit 1 and then unit 0 with nothing set between costs no call. An index out
// of range keeps the previous unit.
void DPipe::SelectUnit(int unit)
{
    if (unit < 0 || unit >= MAX_UNITS)
        return;
    curTexUnit = unit;
}

// The server unit governs bindings, texture enables, environments, coordinate generation and the
// texture matrix. The client unit is a separate selector in OpenGL and is tracked apart, for
// coordinate arrays.
void DPipe::ApplyServerUnit()
{
    if (serverUnit == curTexUnit)
        return;
    serverUnit = curTexUnit;
    if (glActiveTextureARB)
        glActiveTextureARB(GL_TEXTURE0_ARB + curTexUnit);
}

void DPipe::ApplyClientUnit()
{
    // A negative clientUnit counts as unknown and is read back. OpenGL answers with an enumerant,
    // so GL_TEXTURE0_ARB + 2 becomes 2.
    if (clientUnit < 0 && glClientActiveTextureARB)
    {
        GLint v = GL_TEXTURE0_ARB;
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &v);
        clientUnit = v - GL_TEXTURE0_ARB;
    }
    if (clientUnit == curTexUnit)
        return;
    clientUnit = curTexUnit;
    if (glClientActiveTextureARB)
        glClientActiveTextureARB(GL_TEXTURE0_ARB + curTexUnit);
}

// Brings both selectors to the chosen unit at once, where the setters here apply just the one
// their call depends on.
void DPipe::ApplyUnit()
{
    ApplyServerUnit();
    ApplyClientUnit();
}

// OpenGL keeps this array's switch per client unit, so its bit lives in the unit's flags and not
// in clientArrays with the other arrays.
void DPipe::EnableTexCoordArray()
{
    DPipeUnit &u = units[curTexUnit];
    if (u.flags & DPU_TEXCOORD_ARRAY)
        return;
    ApplyClientUnit();
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags |= DPU_TEXCOORD_ARRAY;
}

void DPipe::DisableTexCoordArray()
{
    DPipeUnit &u = units[curTexUnit];
    if (!(u.flags & DPU_TEXCOORD_ARRAY))
        return;
    ApplyClientUnit();
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags &= ~(uint32_t)DPU_TEXCOORD_ARRAY;
}

// Vertex, colour and normal arrays do not depend on the texture unit, so no unit is applied before
// the call.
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

// The cache argument is one of the four colour members. It is updated before the call because
// glMaterialfv reads the new colour out of it.
void DPipe::SetColor(float *cache, GLenum pname, float r, float g, float b, float a)
{
    if (cache[0] == r && cache[1] == g && cache[2] == b && cache[3] == a)
        return;
    SetColor4(cache, r, g, b, a);
    // Both faces get the same value, which lets one cached colour stand for the two.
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

// Makes no OpenGL calls. Enable bits, material colours, shininess, matrix mode and the cull, depth
// and alpha settings are kept, because they have no unknown state; Sync rereads those.
void DPipe::Forget()
{
    for (DPipeUnit &u : units)
    {
        u.bound2D = u.boundCube = 0;
        u.bound2DKnown = u.boundCubeKnown = false;
        memset(&u.env, 0, sizeof(u.env));
        u.envKnown = false;
        // 0 is no valid generation mode, so it serves as the unknown mark in place of a separate
        // flag.
        for (GLenum &g : u.texGen)
            g = 0;
        u.texMatrixKnown = false;
    }
    blendSrc = blendDst = 0;
    blendKnown = false;
    ForgetBuffers();
}

// Forgets buffer bindings and array pointers together, since OpenGL ties each pointer to the
// buffer that was bound when the pointer was set.
void DPipe::ForgetBuffers()
{
    for (DPipeUnit &u : units)
    {
        u.texCoordBuffer = 0;
        u.texCoordPointer = nullptr;
        u.texCoordKnown = false;
    }
    arrayBuffer = elementBuffer = 0;
    arrayBufferKnown = elementBufferKnown = false;
    vertexSource = normalSource = colorSource = ArraySource{0, nullptr, false};
}

// State the cache has forgotten is read from OpenGL when it is next set, so that a set that
// changes nothing is skipped from the first time on.

void DPipe::BlendFunc(GLenum src, GLenum dst)
{
    if (!blendKnown)
    {
        GLint v = 0;
        glGetIntegerv(GL_BLEND_SRC, &v);
        blendSrc = (GLenum)v;
        glGetIntegerv(GL_BLEND_DST, &v);
        blendDst = (GLenum)v;
        blendKnown = true;
    }
    if (blendKnown && src == blendSrc && dst == blendDst)
        return;
    glBlendFunc(src, dst);
    blendSrc = src;
    blendDst = dst;
    blendKnown = true;
}

// Like DepthFunc, AlphaFunc and Shininess, this has no unknown state and compares at once, so it
// relies on the constructor's value or on what Sync read.
void DPipe::CullFace(GLenum face)
{
    if (face == cullFace)
        return;
    glCullFace(face);
    cullFace = face;
}

void DPipe::DepthFunc(GLenum func)
{
    if (func == depthFunc)
        return;
    glDepthFunc(func);
    depthFunc = func;
}

// Function and reference are one OpenGL call, so a change in either sends both.
void DPipe::AlphaFunc(GLenum func, float ref)
{
    if (func == alphaFunc && ref == alphaRef)
        return;
    glAlphaFunc(func, ref);
    alphaFunc = func;
    alphaRef = ref;
}

void DPipe::Shininess(int s)
{
    if (s == shininess)
        return;
    GLint v = s;
    glMaterialiv(GL_FRONT_AND_BACK, GL_SHININESS, &v);
    shininess = s;
}

// Each unit has separate 2D and cube map bindings, so binding one leaves the cached other valid. A
// target other than the cube map is tracked as 2D.
void DPipe::BindTexture(GLenum target, GLuint id)
{
    DPipeUnit &u = units[curTexUnit];
    bool cube = target == GL_TEXTURE_CUBE_MAP;
    GLuint &bound = cube ? u.boundCube : u.bound2D;
    bool &known = cube ? u.boundCubeKnown : u.bound2DKnown;
    if (!known)
    {
        // The query answers for the active unit, so the selected unit must be applied before
        // asking.
        ApplyServerUnit();
        GLint v = 0;
        glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &v);
        bound = (GLuint)v;
        known = true;
    }
    if (known && bound == id)
        return;
    // Still needed when the binding was already known, because the block above was then skipped
    // and the unit may not be applied yet.
    ApplyServerUnit();
    glBindTexture(target, id);
    bound = id;
    known = true;
}

// The record passed in must be that of the selected unit, as the queries go to that unit. All nine
// values are read even when a caller wants one, because the single envKnown flag vouches for the
// whole record.
void DPipe::ReadTexEnv(DPipeUnit &u)
{
    ApplyServerUnit();
    DTexEnv &c = u.env;
    auto get = [](GLenum pname) {
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, pname, &v);
        return (GLenum)v;
    };
    c.mode = get(GL_TEXTURE_ENV_MODE);
    c.combineRGB = get(GL_COMBINE_RGB_ARB);
    c.source[0] = get(GL_SOURCE0_RGB_ARB);
    c.source[1] = get(GL_SOURCE1_RGB_ARB);
    c.source[2] = get(GL_SOURCE2_RGB_ARB);
    c.operand[0] = get(GL_OPERAND0_RGB_ARB);
    c.operand[1] = get(GL_OPERAND1_RGB_ARB);
    c.operand[2] = get(GL_OPERAND2_RGB_ARB);
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, &c.rgbScale);
    u.envKnown = true;
}

void DPipe::TexEnvMode(GLenum mode)
{
    DPipeUnit &u = units[curTexUnit];
    if (!u.envKnown)
        ReadTexEnv(u);
    if (u.env.mode == mode)
        return;
    ApplyServerUnit();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)mode);
    u.env.mode = mode;
}

// Values are compared one by one, so going from one environment to another that differs just in
// its mode costs a single glTexEnvi.
void DPipe::TexEnv(const DTexEnv &e)
{
    DPipeUnit &u = units[curTexUnit];
    if (!u.envKnown)
        ReadTexEnv(u);
    DTexEnv &c = u.env;
    // The unit is applied at the first real difference; for later ones ApplyServerUnit returns at
    // once. An identical environment therefore never switches units.
    auto set = [&](GLenum pname, GLenum &cached, GLenum value) {
        if (cached == value)
            return;
        ApplyServerUnit();
        glTexEnvi(GL_TEXTURE_ENV, pname, (GLint)value);
        cached = value;
    };
    set(GL_TEXTURE_ENV_MODE, c.mode, e.mode);
    set(GL_COMBINE_RGB_ARB, c.combineRGB, e.combineRGB);
    // Entry i of both tables must match source[i] and operand[i], the same pairing ReadTexEnv
    // uses.
    static const GLenum src[3] = {GL_SOURCE0_RGB_ARB, GL_SOURCE1_RGB_ARB, GL_SOURCE2_RGB_ARB};
    static const GLenum op[3] = {GL_OPERAND0_RGB_ARB, GL_OPERAND1_RGB_ARB, GL_OPERAND2_RGB_ARB};
    for (int i = 0; i < 3; i++)
    {
        set(src[i], c.source[i], e.source[i]);
        set(op[i], c.operand[i], e.operand[i]);
    }
    // The scale is a float, so it cannot go through the integer helper above.
    if (c.rgbScale != e.rgbScale)
    {
        ApplyServerUnit();
        glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, e.rgbScale);
        c.rgbScale = e.rgbScale;
    }
    u.envKnown = true;
}

// Coordinates 0 to 3 are S, T, R and Q, whose OpenGL names are consecutive: 2 gives GL_S + 2,
// which is GL_R. Other values are ignored. This sets the mode; switching generation on is a
// separate capability.
void DPipe::TexGenMode(int coord, GLenum mode)
{
    if (coord < 0 || coord > 3)
        return;
    GLenum &cached = units[curTexUnit].texGen[coord];
    if (cached == 0)
    {
        ApplyServerUnit();
        GLint v = 0;
        glGetTexGeniv(GL_S + coord, GL_TEXTURE_GEN_MODE, &v);
        cached = (GLenum)v;
    }
    if (cached == mode)
        return;
    ApplyServerUnit();
    glTexGeni(GL_S + coord, GL_TEXTURE_GEN_MODE, (GLint)mode);
    cached = mode;
}

// The texture matrix belongs to the unit. When a read or load happens the matrix mode is left at
// GL_TEXTURE, but a skipped call leaves it alone, so callers cannot assume either mode afterwards.
void DPipe::LoadTextureMatrix(const float m[16])
{
    DPipeUnit &u = units[curTexUnit];
    if (!u.texMatrixKnown)
    {
        ApplyServerUnit();
        MatrixMode(GL_TEXTURE);
        glGetFloatv(GL_TEXTURE_MATRIX, u.texMatrix);
        u.texMatrixKnown = true;
    }
    // A byte comparison: 0.0 and -0.0 count as different, which costs at most one needless load.
    if (memcmp(u.texMatrix, m, sizeof(u.texMatrix)) == 0)
        return;
    ApplyServerUnit();
    // glLoadMatrixf replaces the matrix of the current mode, so without this line it could
    // overwrite the modelview or projection matrix.
    MatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    memcpy(u.texMatrix, m, sizeof(u.texMatrix));
    u.texMatrixKnown = true;
}

// All four entry points must be present, whereas the binding methods test just the one they call.
bool DPipe::HasBufferObjects()
{
    return glGenBuffersARB && glDeleteBuffersARB && glBindBufferARB && glBufferDataARB;
}

void DPipe::BindArrayBuffer(GLuint buffer)
{
    if (!arrayBufferKnown)
    {
        GLint v = 0;
        // The binding query belongs to the extension; without it the answer stays 0, meaning
        // client memory.
        if (glBindBufferARB)
            glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &v);
        arrayBuffer = (GLuint)v;
        arrayBufferKnown = true;
    }
    if (arrayBufferKnown && arrayBuffer == buffer)
        return;
    // Without the extension only client memory (buffer 0) is ever asked for.
    if (glBindBufferARB)
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    arrayBuffer = buffer;
    arrayBufferKnown = true;
}

// Index data has its own binding in OpenGL, so changing it does not disturb the array buffer or
// the pointers set from it.
void DPipe::BindElementBuffer(GLuint buffer)
{
    if (!elementBufferKnown)
    {
        GLint v = 0;
        if (glBindBufferARB)
            glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &v);
        elementBuffer = (GLuint)v;
        elementBufferKnown = true;
    }
    if (elementBufferKnown && elementBuffer == buffer)
        return;
    if (glBindBufferARB)
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer);
    elementBuffer = buffer;
    elementBufferKnown = true;
}

// Reads the buffer the pointer was set from, which can differ from the one bound now. For texture
// coordinates the answer is that of the active client unit, so the caller applies it first.
void DPipe::ReadSource(ArraySource &src, GLenum pointerName, GLenum bindingName)
{
    void *p = nullptr;
    glGetPointerv(pointerName, &p);
    GLint b = 0;
    if (glBindBufferARB)
        glGetIntegerv(bindingName, &b);
    src = ArraySource{(GLuint)b, p, true};
}

// On a difference this records the new source and binds its buffer before OpenGL has the pointer,
// so a caller that gets false must set the pointer straight away. Going from buffer 3 to buffer 5
// at offset 0 binds 5 and returns false, and the pointer call then picks up 5.
bool DPipe::SameSource(ArraySource &src, GLuint buffer, const void *p)
{
    // A match leaves the array buffer binding untouched, so the buffer bound afterwards may be a
    // different one.
    if (src.known && src.buffer == buffer && src.p == p)
        return true;
    src = ArraySource{buffer, p, true};
    BindArrayBuffer(buffer);
    return false;
}

// The data is tightly packed, three floats per vertex. With a nonzero buffer OpenGL takes p as a
// byte offset into it, not as an address.
void DPipe::VertexPointer(GLuint buffer, const void *p)
{
    if (!vertexSource.known)
        ReadSource(vertexSource, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_BUFFER_BINDING_ARB);
    if (!SameSource(vertexSource, buffer, p))
        glVertexPointer(3, GL_FLOAT, 0, p);
}

void DPipe::NormalPointer(GLuint buffer, const void *p)
{
    if (!normalSource.known)
        ReadSource(normalSource, GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_BUFFER_BINDING_ARB);
    if (!SameSource(normalSource, buffer, p))
        glNormalPointer(GL_FLOAT, 0, p);
}

// Three floats per colour, with no alpha.
void DPipe::ColorPointer(GLuint buffer, const void *p)
{
    if (!colorSource.known)
        ReadSource(colorSource, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_BUFFER_BINDING_ARB);
    if (!SameSource(colorSource, buffer, p))
        glColorPointer(3, GL_FLOAT, 0, p);
}

// The source is kept per unit, so several units can draw from different coordinate sets without
// resetting pointers on every switch. The data is two packed floats per vertex.
void DPipe::TexCoordPointer(GLuint buffer, const void *p)
{
    DPipeUnit &u = units[curTexUnit];
    if (!u.texCoordKnown)
    {
        ApplyClientUnit();
        ArraySource src;
        ReadSource(src, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB);
        u.texCoordBuffer = src.buffer;
        u.texCoordPointer = src.p;
        u.texCoordKnown = true;
    }
    if (u.texCoordKnown && u.texCoordBuffer == buffer && u.texCoordPointer == p)
        return;
    // Both the buffer and the client unit must be in place before glTexCoordPointer, which stores
    // the pointer for that unit together with the bound buffer.
    BindArrayBuffer(buffer);
    ApplyClientUnit();
    glTexCoordPointer(2, GL_FLOAT, 0, p);
    u.texCoordBuffer = buffer;
    u.texCoordPointer = p;
    u.texCoordKnown = true;
}

// Rereads the state that has no unknown mark and leaves the rest to be read on its next set.
// Afterwards the last texture unit is selected, so callers must select the one they want.
void DPipe::Sync()
{
    Forget();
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

    // Just the units the context has are visited; flags of records beyond textureUnits keep their
    // old values.
    for (int u = 0; u < textureUnits; u++)
    {
        // Other code may have moved the active unit behind the cache's back, so the unit is
        // selected in OpenGL whatever the cache believes.
        serverUnit = -1;
        SelectUnit(u);
        ApplyServerUnit();
        uint32_t &f = units[u].flags;
        readBit(f, DPU_TEXTURE_2D, GL_TEXTURE_2D);
        readBit(f, DPU_TEXTURE_CUBE, GL_TEXTURE_CUBE_MAP);
        readBit(f, DPU_TEXGEN_S, GL_TEXTURE_GEN_S);
        readBit(f, DPU_TEXGEN_T, GL_TEXTURE_GEN_T);
        readBit(f, DPU_TEXGEN_R, GL_TEXTURE_GEN_R);
        readBit(f, DPU_TEXGEN_Q, GL_TEXTURE_GEN_Q);
    }

    readBit(enables, DPE_FOG, GL_FOG);

    readBit(clientArrays, DPA_VERTEX, GL_VERTEX_ARRAY);
    readBit(clientArrays, DPA_COLOR, GL_COLOR_ARRAY);
    readBit(clientArrays, DPA_NORMAL, GL_NORMAL_ARRAY);
    // Each unit's coordinate array through the client unit, which is put back where it was.
    GLint v = GL_TEXTURE0_ARB;
    if (glClientActiveTextureARB)
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &v);
    // Without the extension v keeps its starting value, so the client unit comes out as 0.
    const int client = v - GL_TEXTURE0_ARB;
    int at = client;
    for (int u = 0; u < textureUnits; u++)
    {
        // The variable at follows OpenGL's client unit. Starting at 0 with two units, the first
        // round makes no call, the second moves to 1, and the code after the loop moves back to 0.
        if (u != at && glClientActiveTextureARB)
            glClientActiveTextureARB(GL_TEXTURE0_ARB + (at = u));
        readBit(units[u].flags, DPU_TEXCOORD_ARRAY, GL_TEXTURE_COORD_ARRAY);
    }
    // The two can differ just when the loop moved the unit, which requires the entry point, so it
    // needs no second test here.
    if (at != client)
        glClientActiveTextureARB(GL_TEXTURE0_ARB + client);
    clientUnit = client;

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
    synced = true;
}

// Prints the cached values without asking OpenGL, so it shows what the cache believes. A null
// label prints as empty.
void DPipe::Dump(const char *label) const
{
    QDebug("DPipe (%p): %s\n", (const void *)this, label ? label : "");
    QDebug("  arrays: 0x%x, enable 0x%x, matrixMode %d\n", clientArrays, enables, (int)matrixMode);
    QDebug("  cullFace %d, curTexUnit %d\n", (int)cullFace, curTexUnit);
    QDebug("  texture units: %d\n", textureUnits);
}
