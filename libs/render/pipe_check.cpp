// The state cache held against OpenGL itself: every piece the cache keeps, read back from
// OpenGL and compared. Test builds (LACQUER_GL_CHECK) compare after every pass of the renderer
// and around the code that draws outside the cache; other builds only answer Differences.
#include "render/pipe.h"

#include "vireo/gl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

#ifdef LACQUER_GL_CHECK
// Starts on in test builds, so comparison runs without any set-up call; SetChecking can suspend
// it. In other builds the flag stays false for good, because SetChecking leaves it alone there.
bool checking = true;
#else
bool checking = false;
#endif

// Collects "what: cache X, OpenGL Y" lines.
class Report
{
public:
    std::string text;

    // Enum values arrive here as plain numbers and print in decimal: a cached GL_LESS against
    // GL_LEQUAL in OpenGL reads "depth function: cache 513, OpenGL 515".
    void Int(const std::string &what, long cache, long real)
    {
        if (cache != real)
            Line(what, std::to_string(cache), std::to_string(real));
    }
    void Bit(const std::string &what, uint32_t cache, uint32_t real, uint32_t bit)
    {
        // Masking both words first keeps the line about one capability: with cache 5, OpenGL 4 and
        // bit 1 it reports "on" against "off", and bit 4 adds nothing.
        if ((cache & bit) != (real & bit))
            Line(what, (cache & bit) ? "on" : "off", (real & bit) ? "on" : "off");
    }
    void Floats(const std::string &what, const float *cache, const float *real, int n)
    {
        // The comparison is on the bytes, with no tolerance, so a value passes only if OpenGL
        // returns exactly what was cached; 0.0 and -0.0 count as different.
        if (memcmp(cache, real, sizeof(float) * (size_t)n) == 0)
            return;
        std::string a, b;
        for (int i = 0; i < n; i++)
        {
            // std::to_string prints six decimals, so two values that differ by less can look the
            // same in a reported line.
            a += (i ? " " : "") + std::to_string(cache[i]);
            b += (i ? " " : "") + std::to_string(real[i]);
        }
        Line(what, a, b);
    }
    void Pointer(const std::string &what, GLuint cacheBuffer, const void *cache, GLuint realBuffer, const void *real)
    {
        // Both halves must match. With a buffer object the pointer is an offset, so offset 0 in
        // buffer 3 and offset 0 in buffer 4 are different sources.
        if (cacheBuffer == realBuffer && cache == real)
            return;
        char a[64], b[64];
        snprintf(a, sizeof a, "buffer %u at %p", cacheBuffer, cache);
        snprintf(b, sizeof b, "buffer %u at %p", realBuffer, real);
        Line(what, a, b);
    }

private:
    void Line(const std::string &what, const std::string &cache, const std::string &real)
    {
        text += "  " + what + ": cache " + cache + ", OpenGL " + real + "\n";
    }
};

// OpenGL clamps the alpha reference to 0..1 when it takes it.
float Clamped(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

} // namespace

bool DPipe::IsChecking()
{
    return checking;
}

void DPipe::SetChecking(bool on)
{
#ifdef LACQUER_GL_CHECK
    checking = on;
#else
    (void)on;
#endif
}

// Meant for a scratch DPipe, since it overwrites every record of the object it runs on. Afterwards
// all pieces are marked known, so the object can stand on either side of Compare.
void DPipe::ReadAll(int count)
{
    // Overrides the count the constructor queried and keeps it within the units array: 0 becomes 1
    // and 20 becomes 16.
    textureUnits = count < 1 ? 1 : count > MAX_UNITS ? MAX_UNITS : count;
    // What Sync changes is read first and put back at the end: the depth writes it switches on
    // and the active units it moves.
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    // Unit 0 is the default for both, and it stands when the multitexture entry points are absent,
    // so the subtractions at the end then give 0.
    GLint server = GL_TEXTURE0_ARB, client = GL_TEXTURE0_ARB;
    if (glActiveTextureARB)
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &server);
    if (glClientActiveTextureARB)
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
    Sync();
    // Sync leaves depth writes on, so the record is corrected from the saved mask; otherwise a
    // frame with writes off would be recorded as on.
    if (!mask)
        enables &= ~(uint32_t)DPE_DEPTH_WRITE;
    GLint v = 0;
    glGetIntegerv(GL_BLEND_SRC, &v);
    blendSrc = (GLenum)v;
    glGetIntegerv(GL_BLEND_DST, &v);
    blendDst = (GLenum)v;
    blendKnown = true;
    ReadSource(vertexSource, GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_BUFFER_BINDING_ARB);
    ReadSource(normalSource, GL_NORMAL_ARRAY_POINTER, GL_NORMAL_ARRAY_BUFFER_BINDING_ARB);
    ReadSource(colorSource, GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_BUFFER_BINDING_ARB);
    // The binding queries exist only with buffer objects. Without them no buffer can be bound, so
    // 0 is recorded as a known value.
    if (glBindBufferARB)
    {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &v);
        arrayBuffer = (GLuint)v;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &v);
        elementBuffer = (GLuint)v;
    }
    else
    {
        arrayBuffer = elementBuffer = 0;
    }
    arrayBufferKnown = elementBufferKnown = true;

    // The units' own state, each read on its unit.
    for (int u = 0; u < textureUnits; u++)
    {
        SelectUnit(u);
        // The queries below answer for OpenGL's active unit, and the coordinate array ones for its
        // client unit, so both must be moved before reading.
        ApplyUnit();
        DPipeUnit &unit = units[u];
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
        unit.bound2D = (GLuint)v;
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &v);
        unit.boundCube = (GLuint)v;
        unit.bound2DKnown = unit.boundCubeKnown = true;
        ReadTexEnv(unit);
        for (int k = 0; k < 4; k++)
        {
            // GL_S, GL_T, GL_R and GL_Q are consecutive values, so k from 0 to 3 walks the
            // coordinates in the order of texGen.
            glGetTexGeniv(GL_S + k, GL_TEXTURE_GEN_MODE, &v);
            unit.texGen[k] = (GLenum)v;
        }
        glGetFloatv(GL_TEXTURE_MATRIX, unit.texMatrix);
        unit.texMatrixKnown = true;
        ArraySource src;
        ReadSource(src, GL_TEXTURE_COORD_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING_ARB);
        unit.texCoordBuffer = src.buffer;
        unit.texCoordPointer = src.p;
        unit.texCoordKnown = true;
    }
    // The two units can differ, for example server 1 and client 0, while SelectUnit holds a single
    // selection; each is therefore selected and applied in turn.
    SelectUnit(server - GL_TEXTURE0_ARB);
    ApplyServerUnit();
    SelectUnit(client - GL_TEXTURE0_ARB);
    ApplyClientUnit();
    serverUnit = server - GL_TEXTURE0_ARB;
    clientUnit = client - GL_TEXTURE0_ARB;
    if (!mask)
        glDepthMask(GL_FALSE);
}

// This object decides what is compared: pieces it does not know are skipped, while 'real' is taken
// as fully known. An empty result means agreement on everything known.
std::string DPipe::Compare(const DPipe &real) const
{
    Report r;
    if (synced)
    {
        static const struct
        {
            uint32_t bit;
            const char *name;
        } enableNames[] = {
            {DPE_LIGHTING, "lighting"},     {DPE_LIGHT0, "light 0"},
            {DPE_DEPTH_TEST, "depth test"}, {DPE_CULL_FACE, "face culling"},
            {DPE_POLYGON_OFFSET_FILL, "polygon offset"}, {DPE_ALPHA_TEST, "alpha test"},
            {DPE_DEPTH_WRITE, "depth writes"}, {DPE_BLEND, "blending"},
            {DPE_FOG, "fog"},
        };
        for (const auto &e : enableNames)
            r.Bit(e.name, enables, real.enables, e.bit);
        r.Bit("vertex array", clientArrays, real.clientArrays, DPA_VERTEX);
        r.Bit("colour array", clientArrays, real.clientArrays, DPA_COLOR);
        r.Bit("normal array", clientArrays, real.clientArrays, DPA_NORMAL);
        r.Int("matrix mode", (long)matrixMode, (long)real.matrixMode);
        r.Floats("ambient", ambient, real.ambient, 4);
        r.Floats("diffuse", diffuse, real.diffuse, 4);
        r.Floats("specular", specular, real.specular, 4);
        r.Floats("emission", emission, real.emission, 4);
        r.Int("shininess", shininess, real.shininess);
        r.Int("cull face", (long)cullFace, (long)real.cullFace);
        r.Int("depth function", (long)depthFunc, (long)real.depthFunc);
        r.Int("alpha function", (long)alphaFunc, (long)real.alphaFunc);
        const float ref = Clamped(alphaRef);
        r.Floats("alpha reference", &ref, &real.alphaRef, 1);
    }
    if (blendKnown)
    {
        r.Int("blend source", (long)blendSrc, (long)real.blendSrc);
        r.Int("blend destination", (long)blendDst, (long)real.blendDst);
    }
    if (serverUnit >= 0)
        r.Int("active unit", serverUnit, real.serverUnit);
    if (clientUnit >= 0)
        r.Int("client unit", clientUnit, real.clientUnit);
    if (arrayBufferKnown)
        r.Int("array buffer", (long)arrayBuffer, (long)real.arrayBuffer);
    if (elementBufferKnown)
        r.Int("element buffer", (long)elementBuffer, (long)real.elementBuffer);
    const struct
    {
        const ArraySource &cache, &real;
        const char *name;
    } sources[] = {
        {vertexSource, real.vertexSource, "vertex pointer"},
        {normalSource, real.normalSource, "normal pointer"},
        {colorSource, real.colorSource, "colour pointer"},
    };
    for (const auto &s : sources)
        if (s.cache.known)
            r.Pointer(s.name, s.cache.buffer, s.cache.p, s.real.buffer, s.real.p);

    // Stops at the smaller of the two unit counts, so neither side is read beyond the units it has
    // filled.
    for (int u = 0; u < textureUnits && u < real.textureUnits; u++)
    {
        const DPipeUnit &c = units[u], &g = real.units[u];
        const std::string on = "unit " + std::to_string(u) + " ";
        if (synced)
        {
            static const struct
            {
                uint32_t bit;
                const char *name;
            } unitNames[] = {
                {DPU_TEXTURE_2D, "2D texturing"}, {DPU_TEXTURE_CUBE, "cube-map texturing"},
                {DPU_TEXGEN_S, "s generation"},   {DPU_TEXGEN_T, "t generation"},
                {DPU_TEXGEN_R, "r generation"},   {DPU_TEXGEN_Q, "q generation"},
                {DPU_TEXCOORD_ARRAY, "coordinate array"},
            };
            for (const auto &e : unitNames)
                r.Bit(on + e.name, c.flags, g.flags, e.bit);
        }
        if (c.bound2DKnown)
            r.Int(on + "2D texture", (long)c.bound2D, (long)g.bound2D);
        if (c.boundCubeKnown)
            r.Int(on + "cube map", (long)c.boundCube, (long)g.boundCube);
        if (c.envKnown)
        {
            r.Int(on + "environment", (long)c.env.mode, (long)g.env.mode);
            r.Int(on + "combine", (long)c.env.combineRGB, (long)g.env.combineRGB);
            for (int i = 0; i < 3; i++)
            {
                r.Int(on + "source " + std::to_string(i), (long)c.env.source[i], (long)g.env.source[i]);
                r.Int(on + "operand " + std::to_string(i), (long)c.env.operand[i], (long)g.env.operand[i]);
            }
            r.Floats(on + "colour scale", &c.env.rgbScale, &g.env.rgbScale, 1);
        }
        // Zero marks a mode not known yet. The index picks one letter of "strq", so k = 2 on unit
        // 1 gives "unit 1 generation mode r".
        for (int k = 0; k < 4; k++)
            if (c.texGen[k] != 0)
                r.Int(on + "generation mode " + "strq"[k], (long)c.texGen[k], (long)g.texGen[k]);
        if (c.texMatrixKnown)
            r.Floats(on + "texture matrix", c.texMatrix, g.texMatrix, 16);
        if (c.texCoordKnown)
            r.Pointer(on + "coordinate pointer", c.texCoordBuffer, c.texCoordPointer, g.texCoordBuffer,
                      g.texCoordPointer);
    }
    return r.text;
}

std::string DPipe::Differences() const
{
    // Reading into a second object leaves this cache's known flags as they were, so asking for
    // differences does not turn unknown pieces into known ones.
    DPipe real;
    real.ReadAll(textureUnits);
    return Compare(real);
}

namespace {

[[noreturn]] void Fail(const char *what, const char *where, const std::string &differences)
{
    fprintf(stderr, "OpenGL state check: %s %s:\n%s", what, where ? where : "", differences.c_str());
    // abort need not flush open streams, so the message is pushed out first.
    fflush(stderr);
    abort();
}

} // namespace

void DPipe::Check(const char *where) const
{
    // Tested before anything is read, so with checking off a call here makes no OpenGL calls and
    // does not disturb code that counts them.
    if (!checking)
        return;
    const std::string d = Differences();
    if (!d.empty())
        Fail("the state cache differs from OpenGL after", where, d);
}

// Only the pointer 'where' is kept and it is used again in the destructor, so the text must
// outlive this object, as a string literal does.
DKeptState::DKeptState(const char *where, int units) : where(where), units(units)
{
    if (!DPipe::IsChecking())
        return;
    before.reset(new DPipe);
    before->ReadAll(units);
}

DKeptState::~DKeptState()
{
    // A null 'before' means checking was off at the start, leaving nothing to compare with;
    // checking switched off in between also skips the comparison.
    if (!before || !DPipe::IsChecking())
        return;
    DPipe after;
    after.ReadAll(units);
    // 'before' was filled by ReadAll and knows everything, so the whole state is compared. In a
    // failure text "cache" is then the state at the start and "OpenGL" the state at the end.
    const std::string d = before->Compare(after);
    if (!d.empty())
        Fail("OpenGL state not put back by", where, d);
}
