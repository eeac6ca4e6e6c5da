// The OpenGL state cache, the camera and the model's direct paint, checked by counting the real
// OpenGL calls: this executable defines the GL entry points it counts and forwards them to the
// driver's (dlsym RTLD_NEXT); entry points fetched at run time are wrapped through
// the backend's entry-point lookup (glXGetProcAddressARB or eglGetProcAddress).
#include "drawing_window.h"

#include "render/camera.h"
#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <map>

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Counts what reached the driver since the last reset; a test starts a new count by assigning
// Calls().
struct Calls
{
    std::map<GLenum, int> enable, disable;
    int depthMask = 0;
    int material = 0;
    int activeTexture = 0;
    int clientActiveTexture = 0;
    std::vector<std::pair<GLsizei, ptrdiff_t>> draws; // count, first index
    // Start of the index array that draws are measured from. While it is null, as after each
    // reset, the first index is recorded as 0.
    const void *indexBase = nullptr;
    // Sum of the state calls; draws are left out.
    int Total() const
    {
        int n = depthMask + material + activeTexture + clientActiveTexture;
        // Reading a count with enable[cap] adds an entry of zero to the map, which does not change
        // the sum.
        for (auto &e : enable)
            n += e.second;
        for (auto &e : disable)
            n += e.second;
        return n;
    }
};
// Global because the OpenGL entry points below are plain C functions and have no object to reach
// it through.
Calls calls;

// Finds the next definition of name after this executable's own. An ordinary lookup could return
// the counting function itself, which would then call itself without end. Null when no loaded
// library defines the name.
template <typename F> F Next(const char *name)
{
    return (F)dlsym(RTLD_NEXT, name);
}

// Set by WrapProc before it hands out the counting function, so they are filled in by the time a
// counter forwards to them.
PFNGLACTIVETEXTUREARBPROC realActive;
PFNGLCLIENTACTIVETEXTUREARBPROC realClientActive;

void APIENTRY CountActive(GLenum unit)
{
    calls.activeTexture++;
    realActive(unit);
}

void APIENTRY CountClientActive(GLenum unit)
{
    calls.clientActiveTexture++;
    realClientActive(unit);
}

} // namespace

extern "C" {

// The executable's definition is found before the driver library's, so calls from the tests
// themselves are counted as well as those from the pipe. The driver's function is looked up once,
// on the first call.
void glEnable(GLenum cap)
{
    static auto real = Next<void (*)(GLenum)>("glEnable");
    calls.enable[cap]++;
    real(cap);
}

void glDisable(GLenum cap)
{
    static auto real = Next<void (*)(GLenum)>("glDisable");
    calls.disable[cap]++;
    real(cap);
}

void glDepthMask(GLboolean flag)
{
    static auto real = Next<void (*)(GLboolean)>("glDepthMask");
    calls.depthMask++;
    real(flag);
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat *params)
{
    static auto real = Next<void (*)(GLenum, GLenum, const GLfloat *)>("glMaterialfv");
    calls.material++;
    real(face, pname, params);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    static auto real = Next<void (*)(GLenum, GLsizei, GLenum, const void *)>("glDrawElements");
    // Measured in 16-bit indices, not bytes: a pointer 6 bytes past indexBase is recorded as first
    // index 3.
    calls.draws.push_back({count, calls.indexBase ? ((const uint16_t *)indices - (const uint16_t *)calls.indexBase) : 0});
    real(mode, count, type, indices);
}

typedef void (*Proc)();

// Swaps the two multitexture entry points for their counters. A null pointer passes through
// unchanged, so an entry point the driver does not have still looks absent to the caller.
static Proc WrapProc(const char *name, Proc p)
{
    if (p && strcmp(name, "glActiveTextureARB") == 0)
    {
        realActive = (PFNGLACTIVETEXTUREARBPROC)p;
        return (Proc)CountActive;
    }
    if (p && strcmp(name, "glClientActiveTextureARB") == 0)
    {
        realClientActive = (PFNGLCLIENTACTIVETEXTUREARBPROC)p;
        return (Proc)CountClientActive;
    }
    return p;
}

// The lookups of both backends; only the one the program uses is ever called.
Proc glXGetProcAddressARB(const GLubyte *name)
{
    static auto real = Next<Proc (*)(const GLubyte *)>("glXGetProcAddressARB");
    // Null when no loaded library provides this backend's lookup; calling through it would crash.
    return real ? WrapProc((const char *)name, real(name)) : nullptr;
}

Proc eglGetProcAddress(const char *name)
{
    static auto real = Next<Proc (*)(const char *)>("eglGetProcAddress");
    return real ? WrapProc(name, real(name)) : nullptr;
}

} // extern "C"

namespace {

class Pipe : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because Sync reads OpenGL's state and needs the window's
        // context.
        DrawingWindowTest::SetUp();
        pipe.reset(new DPipe());
        pipe->Sync();
        // Drops the calls made by construction and Sync, so a test counts only its own.
        calls = Calls();
    }
    std::unique_ptr<DPipe> pipe;
};

} // namespace

TEST_F(Pipe, CachedCapabilitiesCallOpenGLOnlyOnAChange)
{
    pipe->Enable(DPC_BLEND);
    pipe->Enable(DPC_BLEND);
    // One call for two requests; this relies on Sync having found blending off.
    EXPECT_EQ(calls.enable[GL_BLEND], 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    pipe->Disable(DPC_BLEND);
    pipe->Disable(DPC_BLEND);
    EXPECT_EQ(calls.disable[GL_BLEND], 1);

    // Depth writes: Sync switched them on, so enabling is free and disabling calls glDepthMask.
    pipe->Enable(DPC_DEPTH_WRITE);
    EXPECT_EQ(calls.depthMask, 0);
    pipe->Disable(DPC_DEPTH_WRITE);
    pipe->Disable(DPC_DEPTH_WRITE);
    EXPECT_EQ(calls.depthMask, 1);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);

    calls = Calls();
    CaptureStderr();
    // Numbers that name no capability are reported, and no state call reaches the driver.
    pipe->Enable(15);
    pipe->Disable(-1);
    std::string log = GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("DPipe:Enable(15) unknown"));
    EXPECT_THAT(log, HasSubstr("DPipe:Disable(-1) unknown"));
    EXPECT_EQ(calls.Total(), 0);

    // Colours: any component, alpha included, makes a call; the same colour does not.
    pipe->SetDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
    // Sync read OpenGL's default diffuse colour, which is exactly 0.8, 0.8, 0.8, 1, so setting it
    // again is free. Below, only alpha changes, and of the two equal requests just the first makes
    // a call.
    EXPECT_EQ(calls.material, 0);
    pipe->SetDiffuse(0.8f, 0.8f, 0.8f, 0.5f);
    pipe->SetDiffuse(0.8f, 0.8f, 0.8f, 0.5f);
    EXPECT_EQ(calls.material, 1);
}

TEST_F(Pipe, SyncRepairsStateChangedBehindItsBack)
{
    pipe->Enable(DPC_CULL_FACE);
    // Goes straight to the driver, so the pipe's cache does not learn of it.
    glDisable(GL_CULL_FACE);
    EXPECT_TRUE(pipe->IsEnabled(DPE_CULL_FACE)); // stale until Sync
    pipe->Sync();
    EXPECT_FALSE(pipe->IsEnabled(DPE_CULL_FACE));
    calls = Calls();
    pipe->Enable(DPC_CULL_FACE);
    // Had Sync not corrected the cache, Enable would take culling for already on and make no call.
    EXPECT_EQ(calls.enable[GL_CULL_FACE], 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);

    // Material state read back, shininess as an integer.
    GLfloat shin = 12.7f;
    // The fraction is cut off, not rounded: 12.7 reads back as 12, where rounding would give 13.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shin);
    glMatrixMode(GL_TEXTURE);
    glDepthFunc(GL_LEQUAL);
    pipe->Sync();
    EXPECT_EQ(pipe->shininess, 12);
    EXPECT_EQ(pipe->GetMatrixMode(), (GLenum)GL_TEXTURE);
    EXPECT_EQ(pipe->depthFunc, (GLenum)GL_LEQUAL);
    // Back to OpenGL's defaults, set directly because these changes did not go through the pipe
    // either.
    glMatrixMode(GL_MODELVIEW);
    glDepthFunc(GL_LESS);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
}

TEST_F(Pipe, UnitsMoveTogetherAndKeepTheirOwnBits)
{
    int units = pipe->GetTextureUnits();
    // The steps below use units 0 and 1, so they cannot run with fewer than two.
    ASSERT_GE(units, 2) << "llvmpipe has several texture units";
    EXPECT_LE(units, DPipe::MAX_UNITS);
    // Sync leaves the last unit selected.
    EXPECT_EQ(pipe->GetCurrentUnit(), units - 1);
    pipe->SelectUnit(0);
    // The last unit was current and there are at least two, so unit 0 is a real change: one call
    // for the server side and one for the client side, which have to stay on the same unit.
    EXPECT_EQ(calls.activeTexture, 1);
    EXPECT_EQ(calls.clientActiveTexture, 1);
    pipe->SelectUnit(0);
    EXPECT_EQ(calls.activeTexture, 1);

    pipe->SelectUnit(1);
    pipe->EnableTexture2D();
    pipe->EnableTexCoordArray();
    EXPECT_EQ(pipe->GetUnitFlags(1), (uint32_t)(DPU_TEXTURE_2D | DPU_TEXCOORD_ARRAY));
    EXPECT_EQ(pipe->GetUnitFlags(0), 0u);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    // glIsEnabled answers for the active unit, which the check above has shown to be unit 1.
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // A unit switched directly is found again by Sync, whatever the cache believed.
    pipe->DisableTexCoordArray();
    pipe->DisableTexture2D();
    pipe->SelectUnit(0);
    glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    // Leaves unit 0 active as the cache believes, so the texturing switched on in unit 1 is the
    // only difference Sync has to find.
    glActiveTexture(GL_TEXTURE0);
    pipe->Sync();
    EXPECT_EQ(pipe->GetUnitFlags(1) & DPU_TEXTURE_2D, (uint32_t)DPU_TEXTURE_2D);
    EXPECT_EQ(pipe->GetUnitFlags(0) & DPU_TEXTURE_2D, 0u);
    // Needed before the disable, which acts on the current unit; after Sync that is the last one,
    // not necessarily unit 1.
    pipe->SelectUnit(1);
    pipe->DisableTexture2D();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    pipe->SelectUnit(0);
}

TEST_F(Pipe, CameraLooksAlongZWhenEyeIsOnTargetAndHasAFarSky)
{
    DCamera cam;
    // Eye and target coincide, so there is no viewing direction to normalize; InstallState moves
    // the target one unit along z, from 3 to 4.
    cam.SetEye(1, 2, 3);
    cam.SetTarget(1, 2, 3);
    cam.SetViewport(0, 0, W, H);
    cam.aspect = (float)W / H;
    cam.InstallState(pipe.get());
    EXPECT_EQ(cam.target[2], 4.0f);
    // Column-major. Looking along +z with y up, the camera's right is -x, hence -1, 1, -1 on the
    // diagonal. The last column is the eye (1, 2, 3) turned by that rotation and negated: (1, -2,
    // 3).
    const float *v = cam.GetView();
    EXPECT_NEAR(v[0], -1, 1e-6);
    EXPECT_NEAR(v[5], 1, 1e-6);
    EXPECT_NEAR(v[10], -1, 1e-6);
    EXPECT_NEAR(v[12], 1, 1e-5);
    EXPECT_NEAR(v[13], -2, 1e-5);
    EXPECT_NEAR(v[14], 3, 1e-5);
    EXPECT_EQ(pipe->GetMatrixMode(), (GLenum)GL_MODELVIEW);

    // Element 14 of a perspective matrix is -2 f n / (f - n).
    auto term = [](float n, float f) { return -2.0f * f * n / (f - n); };
    EXPECT_NEAR(cam.GetProjection()[14], term(0.1f, 1000.0f), 1e-4);
    EXPECT_NEAR(cam.GetSkyProjection()[14], term(0.1f, 100000.0f), 1e-4);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], int(W));

    cam.method = 9;
    CaptureStderr();
    cam.InstallState(pipe.get());
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("DCamera:InstallState(); unknown method 9"));
    // Element 12 was 1 after the first install, so the earlier view is not kept when the method is
    // unknown.
    EXPECT_EQ(cam.GetView()[12], 0.0f);
}

TEST_F(Pipe, GeobPaintClampsBurstsToTheIndexArray)
{
    DGeode geode("paint.kmf");
    DMaterial *mat = new DMaterial();
    geode.AddMaterial(mat);
    DGeob *g = new DGeob(&geode);
    geode.AddGeob(g);
    g->vertexCount = 3;
    // All vertices are at the origin: only the draw calls and their ranges matter here, not
    // pixels.
    g->vertices = (float *)calloc(9, 4);
    g->indexCount = 6;
    g->indices = (uint16_t *)calloc(6, 2);
    // Has to be set before Paint, so that each draw is recorded as an offset into this array.
    calls.indexBase = g->indices;
    // Burst values count thirds of an index: (start, count) below are (0, 6), (3, 300) and
    // a start beyond the array.
    int32_t starts[] = {0, 9, 900, -30};
    // With 6 indices: 18 / 3 draws all 6; start 9 / 3 = 3 leaves room for 3 of the 300 asked for;
    // start 300 draws nothing; start -10 is moved to 0 and keeps its count of 3. That makes three
    // draws from four bursts.
    int32_t counts[] = {18, 900, 9, 9};
    g->bursts = 4;
    for (int i = 0; i < 4; i++)
    {
        g->burstStart[i] = starts[i];
        g->burstCount[i] = counts[i];
        g->burstMaterial[i] = 0;
        g->burstVPP[i] = 3;
    }
    geode.Paint();
    ASSERT_EQ(calls.draws.size(), 3u);
    EXPECT_EQ(calls.draws[0], std::make_pair(GLsizei(6), ptrdiff_t(0)));
    EXPECT_EQ(calls.draws[1], std::make_pair(GLsizei(3), ptrdiff_t(3)));
    EXPECT_EQ(calls.draws[2], std::make_pair(GLsizei(3), ptrdiff_t(0)));

    // Bursts of a transparent material are drawn again after every geob's first round.
    calls = Calls();
    DMaterial *glass = new DMaterial();
    glass->blendMode = 1;
    glass->flags |= DMF_TRANSPARENT;
    geode.AddMaterial(glass);
    g->bursts = 2;
    g->burstMaterial[1] = 1;
    // The geob's index picks the owner material, and each burst's number then picks one of the
    // owner's sub-materials: burst 0 the plain one, burst 1 the glass.
    g->materialIndex = 0;
    DMaterial *owner = geode.materials[0];
    owner->subMaterials[0] = new DMaterial();
    owner->subMaterials[1] = glass;
    owner->subCount = 2;
    // The glass is now held as a sub-material, so it is taken out of the geode's own list and has
    // a single holder.
    geode.materials[1] = nullptr;
    geode.materialCount = 1;
    geode.Paint();
    // Two bursts in the first round, then the transparent one again: 2 + 1. The flag that marks
    // the second round must be clear afterwards, or the next Paint would start in it.
    EXPECT_EQ(calls.draws.size(), 3u);
    EXPECT_EQ(g->flags & DGF_TRANSPARENT_PASS, 0);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);

    // A burst whose material does not exist is reported and skipped.
    calls = Calls();
    g->burstMaterial[0] = 0;
    // The geode has one material left, so index 3 finds none.
    g->materialIndex = 3;
    g->bursts = 1;
    CaptureStderr();
    g->Paint();
    EXPECT_THAT(GetCapturedStderr(), HasSubstr("DGeob::Paint(); no material in burst 0"));
    EXPECT_TRUE(calls.draws.empty());
}
