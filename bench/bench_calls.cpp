// The call-bound scene: 2000 geobs of 12 triangles (small boxes), drawn with 20 shaders of 1 to 4
// layers that mix blending, alpha tests and cube maps with generated coordinates, in groups of
// 100 geobs per shader. The reference is a hand-written loop for this scene: it knows how the
// layers pack into passes, keeps in local variables what it last set and issues only what
// changes, with the geometry in buffer objects. Both pictures are read back and compared before
// anything is timed. Prints GL calls per frame and frame times of both sides. Run under Xvfb.
#include "render/material.h"
#include "render/shader.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "bench_gl.h"
// After the library headers: it brings in the X11 headers and their macros.
#include "../tests/display/gl_interpose.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

const int SIZE = 256;
const int GEOBS = 2000;
const int SHADERS = 20;
// Both GEOBS / PER_GEODE (10) and GEOBS / SHADERS (100) must divide exactly: the scene loops run
// to the first quotient, and n / 100 has to end at shader 19 for the last geob, 1999.
const int PER_GEODE = 200;
const int FRAMES = 5;

// A box of 24 vertices (4 a face, with the face's normal) and 12 triangles, turned and placed
// at cell n of a 50 x 40 grid.
DGeob *Box(DGeode *geode, int n)
{
    static const float face[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    DGeob *g = new DGeob(geode);
    g->vertexCount = g->normalCount = g->tvertCount = 24;
    g->vertices = (float *)calloc(72, sizeof(float));
    g->normals = (float *)calloc(72, sizeof(float));
    g->tverts = (float *)calloc(48, sizeof(float));
    // The two angles repeat after 13 and 7 boxes, so a pair of angles comes back only after 91
    // boxes and neighbours are turned differently.
    float a = 0.3f + 0.05f * (float)(n % 13), b = 0.2f + 0.07f * (float)(n % 7);
    float ca = cosf(a), sa = sinf(a), cb = cosf(b), sb = sinf(b);
    // A rotation about z by a, then about x by b. It neither scales nor moves, so corners and
    // normals can both go through it and normals keep their length.
    auto turn = [&](const float *in, float *out) {
        float x = in[0] * ca - in[1] * sa, y = in[0] * sa + in[1] * ca, z = in[2];
        out[0] = x;
        out[1] = y * cb - z * sb;
        out[2] = y * sb + z * cb;
    };
    // Column n % 50 and row n / 50 give the centre. Box 1999 is in column 49 and row 39, at about
    // (0.98, 0.92).
    float cx = -0.98f + 0.04f * (float)(n % 50), cy = -0.97f + 0.0485f * (float)(n / 50);
    for (int f = 0; f < 6; f++)
    {
        const float *nrm = face[f];
        // Two axes across the face.
        float u[3] = {nrm[1] != 0 || nrm[2] != 0 ? 1.0f : 0.0f, nrm[0] != 0 ? 1.0f : 0.0f, 0};
        // The cross product of the normal and u. For the +z face u is (1, 0, 0) and v comes out as
        // (0, 1, 0).
        float v[3] = {nrm[1] * u[2] - nrm[2] * u[1], nrm[2] * u[0] - nrm[0] * u[2], nrm[0] * u[1] - nrm[1] * u[0]};
        static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; k++)
        {
            int i = f * 4 + k;
            float p[3];
            for (int c = 0; c < 3; c++)
                p[c] = nrm[c] + corner[k][0] * u[c] + corner[k][1] * v[c];
            float q[3];
            turn(p, q);
            // Scaling and moving come after the turn, so each box turns about its own centre. The
            // half side of 2 x 2 x 2 corners shrinks to 0.012.
            g->vertices[3 * i] = cx + 0.012f * q[0];
            g->vertices[3 * i + 1] = cy + 0.012f * q[1];
            g->vertices[3 * i + 2] = 0.012f * q[2];
            turn(nrm, g->normals + 3 * i);
            g->tverts[2 * i] = corner[k][0] > 0 ? 1.0f : 0.0f;
            g->tverts[2 * i + 1] = corner[k][1] > 0 ? 1.0f : 0.0f;
        }
    }
    g->indexCount = 36;
    g->indices = (uint16_t *)calloc(36, sizeof(uint16_t));
    for (int f = 0; f < 6; f++)
    {
        // Counter-clockwise seen from outside, whatever the axes' handedness.
        float *p0 = g->vertices + 3 * (f * 4), *p1 = p0 + 3, *p2 = p0 + 6, *nn = g->normals + 3 * (f * 4);
        // Two edges from the face's first corner. Their cross product points out of the front of
        // triangle 0, 1, 2, and its sign against the stored normal tells the winding.
        float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        bool ccw = c[0] * nn[0] + c[1] * nn[1] + c[2] * nn[2] > 0;
        // Indexed by ccw: row 0 swaps the last two corners of each triangle, row 1 keeps them.
        // Before turning, the +z face has edges (2, 0, 0) and (2, 2, 0) with cross product (0, 0,
        // 4), so it takes row 1. Back faces are culled on both sides, so a wrong row would make
        // the face vanish.
        static const int order[2][6] = {{0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}};
        for (int k = 0; k < 6; k++)
            g->indices[f * 6 + k] = (uint16_t)(f * 4 + order[ccw][k]);
    }
    return g;
}

// A 16 x 16 texture with a checker of alpha 255 and 64.
DBitmapTexture *Texture(int r, int g, int b)
{
    QBitMap bm(32, 16, 16, 0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
        {
            uint8_t *p = bm.PixelAddress(x, y);
            p[0] = (uint8_t)r;
            p[1] = (uint8_t)g;
            p[2] = (uint8_t)b;
            // Squares of 4 x 4 texels: (4, 0) gets 255 and (4, 4) gets 64. As fractions these are
            // 1.0 and about 0.25, on either side of the 0.5 that the alpha-tested shaders compare
            // with.
            p[3] = ((x ^ y) & 4) ? 255 : 64;
        }
    DBitmapTexture *t = new DBitmapTexture;
    t->EnableMipmap(false);
    // Nearest filtering keeps the two alpha values apart; a linear filter would produce values
    // between them along the edges of the squares.
    t->SetMinFilter(GL_NEAREST);
    t->SetMagFilter(GL_NEAREST);
    t->CreateFromBitmap(&bm);
    return t;
}

// A cube map of one colour a face.
DCubeMap *CubeMap()
{
    DCubeMap *c = new DCubeMap;
    c->SetSize(4, 4);
    c->EnableMipmap(false);
    c->SetMinFilter(GL_NEAREST);
    c->SetMagFilter(GL_NEAREST);
    c->Create();
    // glGetError hands back one recorded error a call, so it is repeated until none is left.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, c->GetTexID());
    for (int f = 0; f < 6; f++)
    {
        uint8_t px[4 * 4 * 4];
        for (int i = 0; i < 16; i++)
        {
            // Stays within a byte for all six faces: face 5 gets 200, 50 and 180.
            px[4 * i] = (uint8_t)(40 * f);
            px[4 * i + 1] = (uint8_t)(200 - 30 * f);
            px[4 * i + 2] = (uint8_t)(f & 1 ? 180 : 60);
            px[4 * i + 3] = 255;
        }
        // The six face targets are consecutive values starting at +X, so f = 3 is the -Y face.
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return c;
}

// The scene's shaders as the reference sees them: passes of units.
struct RefUnit
{
    GLuint texture;
    bool cube;
    GLenum env;
};
struct RefPass
{
    bool blend;
    // Taken from the pass's first layer and passed to glBlendFunc only while blend is true.
    GLenum src, dst;
    // GL_ALWAYS stands for no alpha test.
    GLenum alphaFunc;
    float alphaRef;
    std::vector<RefUnit> units;
};
struct RefShader
{
    std::vector<RefPass> passes;
    // The largest number of units in any one pass. It tells how many coordinate arrays must point
    // at a geob before its passes are drawn.
    int maxUnits;
    bool normals; // cube maps generate coordinates from normals
};

} // namespace

int main(int argc, char **argv)
{
    // Text that is not a number counts as 0 and is raised to 2, so each side gets to go first at
    // least once in the interleaved rounds.
    int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    bench::RendererWindow w("bench_calls", SIZE);
    if (!w.ok())
        return 1;
    bench::PrintLoad("bench_calls");
    // A shader can have four layers and a pass can take them all; the reference also resets units
    // 0 to 3 every frame.
    if (w.renderer.GetUnitCount() < 4)
    {
        fprintf(stderr, "bench_calls: needs 4 texture units\n");
        return 1;
    }

    // Declared after the window, so the textures are destroyed while its GL context still exists.
    std::vector<std::unique_ptr<DTexture>> textures;
    DTexture *tex2D[5];
    static const int colours[5][3] = {{200, 60, 30}, {40, 160, 60}, {30, 60, 200}, {150, 150, 40}, {90, 30, 120}};
    for (int i = 0; i < 5; i++)
    {
        tex2D[i] = Texture(colours[i][0], colours[i][1], colours[i][2]);
        textures.emplace_back(tex2D[i]);
    }
    DTexture *cube = CubeMap();
    textures.emplace_back(cube);

    // The shaders, and the reference's view of the same.
    DShaderRender queue;
    std::vector<DShader *> shaders;
    // Parallel to shaders: a geob's materialIndex selects the same entry in both.
    std::vector<RefShader> ref(SHADERS);
    for (int s = 0; s < SHADERS; s++)
    {
        DShader *sh = new DShader;
        char name[32];
        snprintf(name, sizeof name, "s%d", s);
        sh->name = name;
        sh->flags = DSHADER_CULL_BACK;
        // The layer count repeats every 4 shaders and the first layer's mode every 5, so the 20
        // shaders pair each count with each value of s % 5 exactly once.
        sh->layerCount = 1 + s % 4;
        DShaderLayer &l0 = sh->layer[0];
        l0.texture = tex2D[s % 5];
        l0.texEnv = GL_MODULATE;
        if (s % 5 == 1)
        {
            l0.flags |= DSL_BLEND;
            l0.blendSrc = GL_SRC_ALPHA;
            l0.blendDst = GL_ONE_MINUS_SRC_ALPHA;
        }
        if (s % 5 == 2)
        {
            l0.alphaFunc = GL_GREATER;
            l0.alphaRef = 0.5f;
        }
        for (int j = 1; j < sh->layerCount; j++)
        {
            DShaderLayer &l = sh->layer[j];
            // Shader 2 has three layers: j = 1 gives 3 % 3 = 0 and modulates, j = 2 gives 4 % 3 =
            // 1 and is added in a pass of its own.
            switch ((s + j) % 3)
            {
            case 0: // joins: modulates the layer below
                l.texture = tex2D[(s + j) % 5];
                l.texEnv = GL_MODULATE;
                // Copied from the first layer because differing alpha state would keep this layer
                // out of that layer's pass.
                l.alphaFunc = l0.alphaFunc;
                l.alphaRef = l0.alphaRef;
                break;
            case 1: // its own pass, added
                l.texture = tex2D[(s + j) % 5];
                l.texEnv = GL_REPLACE;
                l.flags |= DSL_BLEND;
                l.blendSrc = GL_ONE;
                l.blendDst = GL_ONE;
                break;
            default: // a reflection of the cube map, added to the layer below
                l.texture = cube;
                l.texEnv = GL_ADD;
                // A cube map is looked up by a direction, so all three of S, T and R are
                // generated.
                l.texGen[0] = l.texGen[1] = l.texGen[2] = GL_REFLECTION_MAP;
                l.alphaFunc = l0.alphaFunc;
                l.alphaRef = l0.alphaRef;
                break;
            }
        }
        // The pass total printed at the end reads stats from every shader.
        sh->EnsureStats();
        queue.Add(sh);
        shaders.push_back(sh);

        // The reference packs by hand: a layer that blends or tests alpha differently from
        // the pass's first layer starts a pass; at most 4 units; a pass of several layers does
        // not blend.
        RefShader &r = ref[s];
        r.maxUnits = 0;
        r.normals = false;
        for (int j = 0; j < sh->layerCount; j++)
        {
            const DShaderLayer &l = sh->layer[j];
            bool cubeLayer = l.texture == cube;
            r.normals = r.normals || cubeLayer;
            RefPass *p = r.passes.empty() ? nullptr : &r.passes.back();
            // Shader 1 shows the effect: its first layer blends and opens a pass, the cube layer
            // joins it, and the result is one pass of two units with blending off. The alpha
            // references can be compared exactly because they are copies, not computed values.
            bool joins = p && !(l.flags & DSL_BLEND) && l.alphaFunc == p->alphaFunc && l.alphaRef == p->alphaRef &&
                         p->units.size() < 4;
            if (!joins)
            {
                RefPass np;
                np.blend = (l.flags & DSL_BLEND) != 0;
                np.src = l.blendSrc;
                np.dst = l.blendDst;
                np.alphaFunc = l.alphaFunc;
                np.alphaRef = l.alphaRef;
                r.passes.push_back(np);
                // Taken again after push_back, which may move the passes and leave the earlier
                // pointer dangling.
                p = &r.passes.back();
            }
            else
                p->blend = false; // a pass of several layers does not blend
            p->units.push_back(RefUnit{l.texture->GetTexID(), cubeLayer, l.texEnv});
            r.maxUnits = std::max(r.maxUnits, (int)p->units.size());
        }
    }

    // 10 geodes of 200 geobs; geob n is drawn with shader n / 100.
    std::vector<std::unique_ptr<DGeode>> geodes;
    // In order of n, which is also the order of the uploaded buffers; the reference loop uses one
    // index for both.
    std::vector<DGeob *> geobs;
    for (int d = 0; d < GEOBS / PER_GEODE; d++)
    {
        DGeode *geode = new DGeode("calls.kmf");
        geodes.emplace_back(geode);
        // Each geode gets all 20 materials in shader order, so a geob's materialIndex is the
        // shader number in whichever geode it lies. Geode d uses just two of them: geode 3 holds
        // geobs 600 to 799, with shaders 6 and 7.
        for (int s = 0; s < SHADERS; s++)
        {
            DMaterial *m = new DMaterial;
            m->shader = shaders[s];
            geode->AddMaterial(m);
        }
        for (int k = 0; k < PER_GEODE; k++)
        {
            int n = d * PER_GEODE + k;
            DGeob *g = Box(geode, n);
            g->materialIndex = n / (GEOBS / SHADERS);
            geode->AddGeob(g);
            geobs.push_back(g);
        }
        queue.Add(geode);
    }

    auto rendererFrame = [&]() { w.Frame(&queue); };
    // The reference's buffers: vertices, normals, coordinates in one array buffer per geob.
    std::vector<bench::GeobBuffers> buffers = bench::Upload(geobs, true);
    // Negates the first generated coordinate, so the direction (0.6, 0, 0.8) becomes (-0.6, 0,
    // 0.8). Both matrices are static because the loop tells them apart by address.
    static const float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    auto referenceFrame = [&]() {
        bench::ClearFrame(SIZE);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        // Later passes draw the same geometry at equal depth; a strict GL_LESS would reject them.
        glDepthFunc(GL_LEQUAL);
        // Set after ClearFrame, which leaves the modelview mode, and kept for the whole loop so
        // that each glLoadMatrixf reaches the active unit's texture matrix.
        glMatrixMode(GL_TEXTURE);
        glEnableClientState(GL_VERTEX_ARRAY);
        // What was last set this frame; -1 / 0 / nullptr: not yet.
        int blend = -1, alpha = -1, normalArray = -1;
        GLenum src = 0, dst = 0, afunc = 0;
        float aref = -1;
        // GL keeps two unit selectors: the active one directs enables, binds, environment and
        // matrix, the client one the coordinate arrays.
        int active = -1, client = -1;
        struct Unit
        {
            int tex2D = -1, texCube = -1, gen = -1, coordArray = -1;
            GLuint bound2D = 0, boundCube = 0;
            GLenum env = 0;
            const float *matrix = nullptr;
        } unit[4];
        auto activeUnit = [&](int u) {
            if (active != u)
                glActiveTextureARB(GL_TEXTURE0_ARB + u), active = u;
        };
        auto clientUnit = [&](int u) {
            if (client != u)
                glClientActiveTextureARB(GL_TEXTURE0_ARB + u), client = u;
        };
        auto onOff = [](int &cur, bool want, GLenum cap) {
            if (cur != (int)want)
            {
                if (want)
                    glEnable(cap);
                else
                    glDisable(cap);
                cur = want;
            }
        };
        for (size_t n = 0; n < geobs.size(); n++)
        {
            const RefShader &r = ref[geobs[n]->materialIndex];
            const bench::GeobBuffers &b = buffers[n];
            // Bound before the pointer calls, since each of those records the array buffer bound
            // at that moment and reads its last argument as an offset into it.
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, b.arrays);
            glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, b.elements);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            if (r.normals)
            {
                // Once on, the normal array stays on for the frame, even for shaders without cube
                // maps. Its old pointer remains in range because every box has 24 vertices; the
                // same holds for coordinate arrays beyond maxUnits.
                if (normalArray != 1)
                    glEnableClientState(GL_NORMAL_ARRAY), normalArray = 1;
                glNormalPointer(GL_FLOAT, 0, b.normalOffset);
            }
            for (int u = 0; u < r.maxUnits; u++)
            {
                clientUnit(u);
                if (unit[u].coordArray != 1)
                    glEnableClientState(GL_TEXTURE_COORD_ARRAY), unit[u].coordArray = 1;
                glTexCoordPointer(2, GL_FLOAT, 0, b.texOffset);
            }
            for (const RefPass &p : r.passes)
            {
                // A pass without blending leaves the function alone, so the next blended pass with
                // the same factors needs no call.
                if (p.blend && (src != p.src || dst != p.dst))
                    glBlendFunc(p.src, p.dst), src = p.src, dst = p.dst;
                onOff(blend, p.blend, GL_BLEND);
                bool test = p.alphaFunc != GL_ALWAYS;
                if (test && (afunc != p.alphaFunc || aref != p.alphaRef))
                    glAlphaFunc(p.alphaFunc, p.alphaRef), afunc = p.alphaFunc, aref = p.alphaRef;
                onOff(alpha, test, GL_ALPHA_TEST);
                // All four units are visited so that those left on by the previous pass go off:
                // after a pass of three units, a pass of one disables units 1 and 2.
                for (int u = 0; u < 4; u++)
                {
                    Unit &st = unit[u];
                    bool used = u < (int)p.units.size();
                    const RefUnit *ru = used ? &p.units[u] : nullptr;
                    bool want2D = used && !ru->cube, wantCube = used && ru->cube;
                    // When a unit changes from 2D to cube, its 2D enable is left on: in
                    // fixed-function GL an enabled cube map takes precedence, which saves a
                    // disable. The unit is selected here because the enables below act on the
                    // active one.
                    if ((st.tex2D != (int)want2D && !(wantCube && st.tex2D == 1)) || st.texCube != (int)wantCube ||
                        (used && st.gen != (int)ru->cube))
                        activeUnit(u);
                    if (st.tex2D != (int)want2D && !(wantCube && st.tex2D == 1))
                        onOff(st.tex2D, want2D, GL_TEXTURE_2D);
                    onOff(st.texCube, wantCube, GL_TEXTURE_CUBE_MAP);
                    if (!used)
                        continue;
                    if (st.gen != (int)ru->cube)
                    {
                        if (ru->cube)
                        {
                            for (GLenum c : {GL_S, GL_T, GL_R})
                                glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_REFLECTION_MAP);
                            glEnable(GL_TEXTURE_GEN_S), glEnable(GL_TEXTURE_GEN_T), glEnable(GL_TEXTURE_GEN_R);
                        }
                        else if (st.gen == 1)
                            glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R);
                        st.gen = ru->cube;
                    }
                    // A reference into the cache, so storing the new texture name updates the
                    // right one of the unit's two bindings.
                    GLuint &bound = ru->cube ? st.boundCube : st.bound2D;
                    const float *m = ru->cube ? mirror : identity;
                    if (bound != ru->texture || st.env != ru->env || st.matrix != m)
                        activeUnit(u);
                    if (bound != ru->texture)
                        glBindTexture(ru->cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, ru->texture), bound = ru->texture;
                    if (st.env != ru->env)
                        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)ru->env), st.env = ru->env;
                    if (st.matrix != m)
                        glLoadMatrixf(m), st.matrix = m;
                }
                glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_SHORT, nullptr);
            }
        }
        // Leave what the renderer's next frame expects of a neutral context.
        for (int u = 3; u >= 0; u--)
        {
            activeUnit(u);
            clientUnit(u);
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
            glDisable(GL_TEXTURE_GEN_S), glDisable(GL_TEXTURE_GEN_T), glDisable(GL_TEXTURE_GEN_R);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            // Still acts on the unit's texture matrix, so the return to the modelview mode has to
            // wait until after this loop.
            glLoadIdentity();
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        glMatrixMode(GL_MODELVIEW);
        // With a buffer still bound, later array pointers into client memory would be taken as
        // buffer offsets.
        glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
    };

    std::vector<uint8_t> want;
    // The renderer draws twice and its second picture is compared, with no tolerance; want keeps
    // the reference's first picture for the check below.
    if (!bench::RendererMatches("bench_calls", SIZE, referenceFrame, rendererFrame, 2, &want))
        return 1;
    // The first frame of each side again, to be sure the reference is not drawing from what
    // the renderer left.
    referenceFrame();
    if (!bench::SamePicture("reference after renderer", bench::Grab(SIZE, SIZE), want))
        return 1;

    // GL calls of one frame of each side, by entry point.
    gli::countByName = true;
    gli::Reset();
    referenceFrame();
    long refCalls = gli::total;
    // Copied before the next Reset, so that both sides' counts are at hand for the table.
    auto refByName = gli::byName;
    gli::Reset();
    rendererFrame();
    long renCalls = gli::total;
    auto renByName = gli::byName;
    // Off again so that the timed frames do not pay for counting by name.
    gli::countByName = false;
    printf("GL calls by entry point (reference / renderer):");
    for (auto &e : renByName)
    {
        long r = 0;
        for (auto &f : refByName)
            if (strcmp(f.first, e.first) == 0)
                r = f.second;
        printf(" %s %ld/%ld", e.first, r, e.second);
    }
    // The loop above covers the names the renderer called; this one adds those that only the
    // reference called.
    for (auto &f : refByName)
    {
        bool seen = false;
        for (auto &e : renByName)
            seen = seen || strcmp(f.first, e.first) == 0;
        if (!seen)
            printf(" %s %ld/0", f.first, f.second);
    }
    printf("\n");
    int passes = 0;
    for (DShader *s : shaders)
        passes += s->stats->passes;

    // One side alone (for a profiler): bench_calls ROUNDS reference|renderer.
    if (argc > 2)
    {
        // Any other word runs the reference. With the default 10 rounds this draws 50 frames.
        bool ren = strcmp(argv[2], "renderer") == 0;
        double t0 = bench::NowMs();
        for (int i = 0; i < rounds * FRAMES; i++)
            ren ? rendererFrame() : referenceFrame();
        // GL may still be working on queued commands, so the clock is read after they finish.
        glFinish();
        printf("%s alone: %.2f ms/frame\n", ren ? "renderer" : "reference", (bench::NowMs() - t0) / (rounds * FRAMES));
        return 0;
    }

    bench::Interleaved t = bench::TimeInterleaved(referenceFrame, rendererFrame, rounds, FRAMES);
    printf("scene: %zu geobs of 12 triangles, %d shaders (%d passes in all), %d render calls a frame\n", geobs.size(),
           SHADERS, passes, w.renderer.GetDrawStats()->renderCalls);
    bench::PrintSides(t, refCalls, renCalls);
    bench::PrintLoad("bench_calls");
    // Only printed: missing a goal leaves the exit code at 0, while a differing picture has
    // already returned 1. With 1000 reference calls, the renderer would meet this goal with up to
    // 1200.
    bench::Figure("calls_gl_calls_ratio", (double)renCalls / (double)refCalls, "<=", 1.2);
    bench::Figure("calls_frame_time_ratio", t.ratio(), "<=", 1.2);
    return 0;
}
