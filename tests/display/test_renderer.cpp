// The multi-pass renderer under a real GL context, with the GL entry points it uses counted by
// interposition: pass packing, statistics, the single-pass fallbacks, and pixels.
#include "drawing_window.h"
#include "gl_interpose.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/info.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Runs test Renderer.<test> of this executable in a child process (marked by
// LACQUER_RENDERER_CHILD) whose GL does not list the extension, and expects it to pass.
void RunChildWithout(const char *extension, const char *test)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    std::string cmd = std::string("LACQUER_RENDERER_CHILD=1 MESA_EXTENSION_OVERRIDE=-") + extension + " '" + self +
                      "' --gtest_filter=Renderer." + test + " >/dev/null 2>&1";
    int status = system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << cmd;
}

// A texture of one colour.
DBitmapTexture *Solid(int r, int g, int b, int a = 255)
{
    QBitMap bm(32, 4, 4, 0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
        {
            uint8_t *p = bm.PixelAddress(x, y);
            p[0] = (uint8_t)r;
            p[1] = (uint8_t)g;
            p[2] = (uint8_t)b;
            p[3] = (uint8_t)a;
        }
    DBitmapTexture *t = new DBitmapTexture;
    t->EnableMipmap(false);
    t->SetMinFilter(GL_NEAREST);
    t->SetMagFilter(GL_NEAREST);
    t->CreateFromBitmap(&bm);
    return t;
}

// A square from -0.5 to 0.5 in x and y, two triangles; clockwise as seen from +z when
// backFacing. Extra indices repeat the first triangle up to indexCount.
DGeob *Square(DGeode *geode, bool backFacing = false, int indexCount = 6)
{
    static const float v[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    static const float t[] = {0, 0, 1, 0, 1, 1, 0, 1};
    static const uint16_t ccw[] = {0, 1, 2, 0, 2, 3};
    static const uint16_t cw[] = {0, 2, 1, 0, 3, 2};
    DGeob *g = new DGeob(geode);
    g->vertexCount = 4;
    g->vertices = (float *)calloc(12, sizeof(float));
    memcpy(g->vertices, v, sizeof(v));
    g->normals = (float *)calloc(12, sizeof(float));
    for (int i = 0; i < 4; i++)
    {
        g->normals[3 * i] = 0;
        g->normals[3 * i + 1] = 0;
        g->normals[3 * i + 2] = 1;
    }
    g->normalCount = 4;
    g->tverts = (float *)calloc(8, sizeof(float));
    memcpy(g->tverts, t, sizeof(t));
    g->tvertCount = 4;
    g->indexCount = indexCount;
    g->indices = (uint16_t *)calloc(indexCount, sizeof(uint16_t));
    const uint16_t *order = backFacing ? cw : ccw;
    for (int i = 0; i < indexCount; i++)
        g->indices[i] = order[i % 6];
    return g;
}

class Renderer : public DrawingWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        DrawingWindowTest::SetUpTestSuite();
        if (!ctx)
            return;
        ctx->Select();
        pipe = new DPipe;
    }
    static void TearDownTestSuite()
    {
        delete pipe;
        pipe = nullptr;
        DrawingWindowTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        CaptureStderr();
        renderer.reset(new DRenderer);
        renderer->SetPipe(pipe);
        setupLog = GetCapturedStderr();
        renderer->EnsureDrawStats();
        geode.reset(new DGeode("test.kmf"));
    }

    void TearDown() override
    {
        queue.reset();
        geode.reset();
        renderer.reset();
        for (DTexture *t : textures)
            delete t;
        textures.clear();
    }

    DBitmapTexture *Tex(int r, int g, int b)
    {
        DBitmapTexture *t = Solid(r, g, b);
        textures.push_back(t);
        return t;
    }

    // Queues one geob drawn with the shader (owned by the queue's shader list).
    void Queue(DGeob *g, DShader *s)
    {
        geode->AddGeob(g);
        DMaterial *m = new DMaterial;
        m->shader = s;
        g->materialIndex = geode->GetMaterialCount();
        geode->AddMaterial(m);
        if (!queue)
            queue.reset(new DShaderRender);
        if (!queue->FindShader(s->GetName()) || s->name.IsEmpty())
            queue->Add(s);
        queue->Add(geode.get());
    }

    // One frame: lighting and fog off unless asked, no camera.
    void Frame(bool lighting = false, const DDrawOptions &options = DDrawOptions())
    {
        if (lighting)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        renderer->BeginFrame();
        gli::Reset();
        renderer->Render(queue.get(), options);
        drawCalls = gli::drawElements;
        renderer->EndFrame();
        glDisable(GL_LIGHTING);
    }

    // A three-layer shader; layers 1 and 2 join layer 0's pass unless they blend.
    DShader *ThreeLayers(bool blend)
    {
        DShader *s = new DShader;
        s->name = "three";
        s->layerCount = 3;
        s->flags = 0;
        s->layer[0].texture = Tex(100, 50, 0);
        s->layer[1].texture = Tex(60, 60, 60);
        s->layer[2].texture = Tex(0, 20, 40);
        for (int i = 1; i < 3; i++)
        {
            DShaderLayer &l = s->layer[i];
            l.texEnv = blend ? GL_REPLACE : GL_ADD;
            if (blend)
            {
                l.flags |= DSL_BLEND;
                l.blendSrc = GL_ONE;
                l.blendDst = GL_ONE;
            }
        }
        s->EnsureStats();
        return s;
    }

    static DPipe *pipe;
    std::unique_ptr<DRenderer> renderer;
    std::unique_ptr<DGeode> geode;
    std::unique_ptr<DShaderRender> queue;
    std::vector<DTexture *> textures;
    std::string setupLog;
    long drawCalls = 0;
};

DPipe *Renderer::pipe = nullptr;

TEST_F(Renderer, LlvmpipeRunsMultiPass)
{
    EXPECT_FALSE(renderer->IsForcedSinglePass()) << setupLog;
    EXPECT_GE(renderer->GetUnitCount(), 3);
    EXPECT_EQ(setupLog.find("DRenderer:"), std::string::npos) << setupLog;
}

TEST_F(Renderer, NonBlendingLayersShareOnePassAndGiveTheSamePicture)
{
    DShader *packed = ThreeLayers(false);
    Queue(Square(geode.get()), packed);
    Frame();
    EXPECT_EQ(drawCalls, 1);
    EXPECT_EQ(packed->stats->passes, 1);
    EXPECT_EQ(packed->stats->units[0], 3);
    uint32_t onePass = At(Grab(), W / 2 + 10, H / 2 - 10);
    EXPECT_EQ(onePass, 0xA08264u); // 100+60+0, 50+60+20, 0+60+40

    // The same layers, each blending "add": three passes of one unit, the same sum.
    TearDown();
    SetUp();
    DShader *blended = ThreeLayers(true);
    Queue(Square(geode.get()), blended);
    Frame();
    EXPECT_EQ(drawCalls, 3);
    ASSERT_EQ(blended->stats->passes, 3);
    for (int p = 0; p < 3; p++)
        EXPECT_EQ(blended->stats->units[p], 1);
    EXPECT_EQ(At(Grab(), W / 2 + 10, H / 2 - 10), onePass);
}

TEST_F(Renderer, ShaderFromAFileDrawsOnePassPerLayerAndCountsTriangles)
{
    std::string dir = TempDir();
    std::string path = dir + "/edit.shd";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("shader_Three\n{\nlayer0\n{\nmap=a.tga\n}\nlayer1\n{\nmap=a.tga\ntexenv=add\n}\n"
          "layer2\n{\nmap=a.tga\nblendfunc=add\n}\n}\n",
          f);
    fclose(f);
    queue.reset(new DShaderRender);
    CaptureStderr();
    queue->LoadShaders(path.c_str()); // a.tga is missing: red stubs
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("creating red stub image"), std::string::npos) << log;
    DShader *s = queue->GetShader(0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->layerCount, 3);
    s->EnsureStats();
    Queue(Square(geode.get(), false, 100), s);
    Frame();
    EXPECT_EQ(drawCalls, 3);
    EXPECT_EQ(s->stats->passes, 3);
    EXPECT_EQ(renderer->GetDrawStats()->triangles, 3 * (100 / 3));
    EXPECT_EQ(renderer->GetDrawStats()->renderCalls, 3);
    for (int i = 0; i < 3; i++)
        delete s->layer[i].texture;
}

TEST_F(Renderer, OneTextureUnitFallsBackToSinglePass)
{
    gli::fakeTextureUnits = 1;
    DPipe onePipe;
    gli::fakeTextureUnits = 0;
    ASSERT_EQ(onePipe.GetTextureUnits(), 1);
    CaptureStderr();
    renderer->SetPipe(&onePipe);
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("DRenderer: just 1 texture unit"), std::string::npos) << log;
    EXPECT_NE(log.find("DRenderer: reverting back to single pass (no multitexture)"), std::string::npos);
    EXPECT_TRUE(renderer->IsForcedSinglePass());

    // A renderer option cannot undo the forced single pass.
    std::string dir = TempDir();
    std::string gfx = dir + "/gfx.ini";
    FILE *f = fopen(gfx.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("renderer\n{\nsingle_pass=0\npaint\n{\nwireframe=1\ntriangles=1\n}\n}\n", f);
    fclose(f);
    {
        QInfo opts(gfx.c_str());
        EXPECT_TRUE(renderer->ReadOptions(&opts, "renderer"));
    }
    EXPECT_TRUE(renderer->GetFlags() & DRF_SINGLE_PASS);
    EXPECT_TRUE(renderer->GetFlags() & DRF_PAINT_WIREFRAME);
    renderer->SetFlags(renderer->GetFlags() & ~(uint32_t)DRF_PAINT_WIREFRAME);

    DShader *s = ThreeLayers(false);
    Queue(Square(geode.get()), s);
    Frame();
    EXPECT_EQ(drawCalls, 3);
    EXPECT_EQ(s->stats->passes, 0); // single pass leaves the pass statistics alone
    renderer->SetPipe(pipe);
}

// Runs in a child process whose GL has no texture-environment combine extension.
TEST_F(Renderer, ChildWithoutCombine)
{
    if (!getenv("LACQUER_RENDERER_CHILD"))
        GTEST_SKIP() << "runs in the child process of FallbackWithoutCombine";
    EXPECT_NE(setupLog.find("DRenderer: no ARB_texture_env_combine extension"), std::string::npos) << setupLog;
    EXPECT_NE(setupLog.find("DRenderer: reverting back to single pass (no multitexture)"), std::string::npos);
    EXPECT_TRUE(renderer->IsForcedSinglePass());
    DShader *s = ThreeLayers(false);
    Queue(Square(geode.get()), s);
    Frame();
    EXPECT_EQ(drawCalls, 3);
}

TEST_F(Renderer, FallbackWithoutCombine)
{
    if (getenv("LACQUER_RENDERER_CHILD"))
        GTEST_SKIP();
    RunChildWithout("GL_ARB_texture_env_combine", "ChildWithoutCombine");
}

TEST_F(Renderer, AddBlendingBrightensTheLayerBelow)
{
    DShader *s = new DShader;
    s->name = "add";
    s->flags = 0;
    s->layerCount = 1;
    s->layer[0].texture = Tex(100, 50, 0);
    Queue(Square(geode.get()), s);
    Frame();
    uint32_t base = At(Grab(), W / 2, H / 2);
    EXPECT_EQ(base, 0x643200u);

    s->layerCount = 2;
    s->layer[1].texture = Tex(60, 60, 60);
    s->layer[1].flags |= DSL_BLEND;
    s->layer[1].blendSrc = GL_ONE;
    s->layer[1].blendDst = GL_ONE;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Frame();
    EXPECT_EQ(At(Grab(), W / 2, H / 2), 0xA06E3Cu);
    EXPECT_EQ(At(Grab(), 5, 5), 0u); // outside the square
}

TEST_F(Renderer, CullingRemovesBackFaces)
{
    DShader *s = new DShader;
    s->name = "cull";
    s->layerCount = 1;
    s->layer[0].texture = Tex(0, 200, 0);
    Queue(Square(geode.get(), true), s);
    struct
    {
        uint32_t flags;
        uint32_t want;
    } cases[] = {
        {DSHADER_CULL_BACK, 0u},
        {0, 0x00C800u},
        {DSHADER_CULL_FRONT, 0x00C800u},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.flags);
        s->flags = c.flags;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame();
        EXPECT_EQ(At(Grab(), W / 2, H / 2), c.want);
    }
}

TEST_F(Renderer, WireframeDrawsWhiteEdgesEvenWhenLit)
{
    DShader *s = ThreeLayers(false);
    s->layer[0].diffuse[0] = s->layer[0].diffuse[1] = s->layer[0].diffuse[2] = 0.1f;
    Queue(Square(geode.get()), s);
    renderer->SetFlags((renderer->GetFlags() | DRF_PAINT_WIREFRAME) & ~(uint32_t)DRF_PAINT_TRIANGLES);
    Frame(true);
    std::vector<uint8_t> px = Grab();
    // The left edge is at x = 40; look for white near it on the middle row.
    bool white = false;
    for (int x = 37; x <= 43; x++)
        white = white || At(px, x, H / 2 + 10) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    EXPECT_EQ(At(px, 100, 45), 0u); // inside, away from the diagonal: nothing drawn
    EXPECT_EQ(drawCalls, 1);      // the wireframe is not counted
    EXPECT_EQ(renderer->GetDrawStats()->renderCalls, 0);
}

// One draw asks for a range of one shader's layers, one shader's items alone or no overlays,
// and gets what changing the shader, the geobs' hidden flags or the renderer's flags gave,
// leaving them and the whole shader's pass statistics as they were.
TEST_F(Renderer, DrawOptionsShowLayersItemsAndOverlaysWithoutChangingThem)
{
    // Left: three layers adding up (three passes); right: one green layer.
    DShader *three = ThreeLayers(true);
    DShader *green = new DShader;
    green->name = "green";
    green->layerCount = 1;
    green->layer[0].texture = Tex(0, 200, 0);
    queue.reset(new DShaderRender);
    DShader *shaders[2] = {three, green};
    for (int k = 0; k < 2; k++)
    {
        DGeob *g = Square(geode.get());
        for (int v = 0; v < 4; v++)
            g->vertices[3 * v] = g->vertices[3 * v] * 0.8f + (k ? 0.5f : -0.5f);
        geode->AddGeob(g);
        DMaterial *m = new DMaterial;
        m->shader = shaders[k];
        g->materialIndex = k;
        geode->AddMaterial(m);
        queue->Add(shaders[k]);
    }
    queue->Add(geode.get());
    const int left = W / 4, right = 3 * W / 4;
    const int32_t geobFlags[2] = {geode->GetGeob(0)->flags, geode->GetGeob(1)->flags};
    Frame();
    const std::vector<uint8_t> whole = Grab();
    ASSERT_EQ(At(whole, left, H / 2), 0xA08264u);
    ASSERT_EQ(At(whole, right, H / 2), 0x00C800u);
    ASSERT_EQ(three->stats->passes, 3);

    auto ranged = [&](const DShader *s, int first, int end) {
        DDrawOptions o;
        o.ranged = s;
        o.firstLayer = first;
        o.endLayer = end;
        return o;
    };
    auto only = [](DDrawOptions o, const DShader *s) {
        o.only = s;
        return o;
    };
    struct
    {
        const char *what;
        DDrawOptions options;
        uint32_t left, right;
    } cases[] = {
        {"layer 1 alone", ranged(three, 1, 2), 0x3C3C3Cu, 0x00C800u},
        {"layers 0 and 1", ranged(three, 0, 2), 0xA06E3Cu, 0x00C800u},
        {"layer 2 alone", ranged(three, 2, 3), 0x001428u, 0x00C800u},
        {"no layer", ranged(three, 2, 2), 0u, 0x00C800u},
        {"the green shader's items", only(DDrawOptions(), green), 0u, 0x00C800u},
        {"the three layers' items, layer 0", only(ranged(three, 0, 1), three), 0x643200u, 0u},
        {"another shader ranged", ranged(green, 0, 0), 0xA08264u, 0u},
    };
    for (const auto &c : cases)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame(false, c.options);
        const std::vector<uint8_t> px = Grab();
        EXPECT_EQ(At(px, left, H / 2), c.left) << c.what;
        EXPECT_EQ(At(px, right, H / 2), c.right) << c.what;
        EXPECT_EQ(three->layerCount, 3) << c.what;
        EXPECT_EQ(three->stats->passes, 3) << c.what << ": the whole shader's statistics";
        for (int k = 0; k < 2; k++)
            EXPECT_EQ(geode->GetGeob(k)->flags, geobFlags[k]) << c.what;
    }

    // The wireframe the flags ask for, and a draw that leaves the overlays out.
    renderer->SetFlags(renderer->GetFlags() | DRF_PAINT_WIREFRAME);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Frame();
    EXPECT_NE(Grab(), whole) << "the wireframe is drawn";
    DDrawOptions plain;
    plain.overlays = 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Frame(false, plain);
    EXPECT_EQ(Grab(), whole) << "no overlay";
    EXPECT_TRUE(renderer->GetFlags() & DRF_PAINT_WIREFRAME);
}

TEST_F(Renderer, LayerWithoutTextureDrawsUntextured)
{
    DShader *s = new DShader;
    s->name = "bare";
    s->flags = 0;
    s->layerCount = 2;
    s->layer[0].texture = nullptr; // an unresolved special map
    s->layer[1].texture = nullptr;
    s->layer[1].texEnv = GL_MODULATE;
    Queue(Square(geode.get()), s);
    glColor3f(1, 1, 1);
    Frame();
    EXPECT_EQ(drawCalls, 1);
    EXPECT_EQ(At(Grab(), W / 2, H / 2), 0xFFFFFFu);
}

// The queue makes a geob's shader from the sub-material its first burst names, not from
// sub-material 0.
TEST_F(Renderer, ShaderComesFromTheFirstBurstsSubMaterial)
{
    struct Case
    {
        bool sub0Textured;
        int burstSub;
        uint32_t want;
    } cases[] = {
        {true, 1, 0x00C800u},  // sub-material 0 red, 1 green: green
        {false, 1, 0x00C800u}, // sub-material 0 without texture: still drawn, green
        {true, 0, 0xC80000u},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.burstSub);
        geode.reset(new DGeode("sub.kmf"));
        DGeob *g = Square(geode.get());
        g->bursts = 1;
        g->burstStart[0] = 0;
        g->burstCount[0] = 6;
        g->burstMaterial[0] = c.burstSub;
        g->burstVPP[0] = 3;
        g->materialIndex = 0;
        DMaterial *parent = new DMaterial;
        for (int k = 0; k < 2; k++)
        {
            DMaterial *sub = new DMaterial;
            if (k == 1 || c.sub0Textured)
            {
                sub->textures[0] = Tex(k ? 0 : 200, k ? 200 : 0, 0);
                sub->texOwned[0] = false;
                sub->texCount = 1;
            }
            // Lit white, so the texture's colour is what shows.
            for (int i = 0; i < 4; i++)
                sub->ambient[i] = sub->diffuse[i] = 1.0f;
            parent->subMaterials[parent->subCount++] = sub;
        }
        geode->AddMaterial(parent);
        geode->AddGeob(g);
        queue.reset(new DShaderRender);
        CaptureStderr();
        queue->Add(geode.get());
        std::string log = GetCapturedStderr();
        ASSERT_EQ(queue->GetItemCount(), 1) << log;
        queue->GetItem(0)->shader->flags = 0;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame();
        EXPECT_EQ(At(Grab(), W / 2, H / 2), c.want);
    }
}

// A layer that cannot join the pass leaves that pass as its first layer set it up: layer 0
// blends "add" with depth writes, layer 1 differs in one joining condition.
TEST_F(Renderer, RefusedLayerDoesNotChangeThePassBeforeIt)
{
    struct Case
    {
        const char *what;
        void (*change)(DShaderLayer &);
    } cases[] = {
        {"alpha", [](DShaderLayer &l) { l.alphaFunc = GL_NEVER; }},
        {"alpha reference", [](DShaderLayer &l) { l.alphaFunc = GL_GREATER, l.alphaRef = 0.5f; }},
        {"depth function", [](DShaderLayer &l) { l.depthFunc = GL_NEVER; }},
        {"depth test", [](DShaderLayer &l) { l.flags |= DSL_DEPTH_TEST_OFF; }},
        {"shininess", [](DShaderLayer &l) {
             l.shininess = 40;
             l.flags &= ~(uint32_t)DSL_DEPTH_WRITE;
         }},
    };
    gli::probeDraws = true;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        queue.reset();
        geode.reset(new DGeode("t.kmf"));
        DShader *s = new DShader;
        s->name = c.what;
        s->flags = 0;
        s->layerCount = 2;
        s->layer[0].texture = Tex(100, 50, 0);
        s->layer[0].flags |= DSL_BLEND;
        s->layer[0].blendSrc = GL_ONE;
        s->layer[0].blendDst = GL_ONE;
        s->layer[1].texture = Tex(60, 60, 60);
        c.change(s->layer[1]);
        s->EnsureStats();
        Queue(Square(geode.get()), s);
        glClearColor(40 / 255.0f, 40 / 255.0f, 40 / 255.0f, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        Frame();
        ASSERT_EQ(gli::draws.size(), 2u);
        EXPECT_TRUE(gli::draws[0].blend);
        EXPECT_EQ(gli::draws[0].blendSrc, GL_ONE);
        EXPECT_EQ(gli::draws[0].blendDst, GL_ONE);
        EXPECT_TRUE(gli::draws[0].depthWrite);
        EXPECT_FALSE(gli::draws[0].alphaTest);
        EXPECT_TRUE(gli::draws[0].depthTest);
        EXPECT_EQ(gli::draws[0].depthFunc, GL_LEQUAL);
        EXPECT_FALSE(gli::draws[1].blend);
        if (s->layer[1].alphaFunc == GL_NEVER || s->layer[1].depthFunc == GL_NEVER)
        {
            // Layer 1 draws nothing: the picture is layer 0 added to the background.
            EXPECT_EQ(At(Grab(), W / 2, H / 2), 0x8C5A28u);
        }
    }
    gli::probeDraws = false;
}

// How a shader is packed depends on the shader alone: an alpha-tested geob drawn before it,
// in this frame or the last, changes nothing.
TEST_F(Renderer, PackingIgnoresWhatWasDrawnBefore)
{
    DShader *tested = new DShader;
    tested->name = "tested";
    tested->flags = 0;
    tested->layerCount = 1;
    tested->layer[0].texture = Tex(0, 0, 200);
    tested->layer[0].alphaFunc = GL_GREATER;
    tested->layer[0].alphaRef = 0.25f;
    DGeob *small = Square(geode.get());
    for (int i = 0; i < 12; i++)
        small->vertices[i] *= 0.2f;
    small->vertices[0] -= 0.7f; // away from the middle
    Queue(small, tested);
    DShader *packed = ThreeLayers(false);
    Queue(Square(geode.get()), packed);
    for (int frame = 0; frame < 3; frame++)
    {
        SCOPED_TRACE(frame);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame();
        EXPECT_EQ(packed->stats->passes, 1);
        EXPECT_EQ(packed->stats->units[0], 3);
        EXPECT_EQ(At(Grab(), W / 2 + 10, H / 2 - 10), 0xA08264u);
    }
}

// A scene of mixed shaders, drawn over several frames: no call sets a state to the value
// OpenGL already holds, and geobs that share a shader cost only their arrays and the draw.
TEST_F(Renderer, NoCallRepeatsTheStateOpenGLHolds)
{
    DShader *blended = ThreeLayers(true);
    DShader *packed = ThreeLayers(false);
    packed->name = "packed";
    packed->layer[0].alphaFunc = packed->layer[1].alphaFunc = packed->layer[2].alphaFunc = GL_GREATER;
    packed->layer[0].alphaRef = packed->layer[1].alphaRef = packed->layer[2].alphaRef = 0.1f;
    packed->layer[1].combineRGB = GL_ADD;
    packed->layer[1].rgbScale = 2.0f;
    DShader *culled = new DShader;
    culled->name = "culled";
    culled->flags = DSHADER_CULL_FRONT;
    culled->layerCount = 1;
    culled->layer[0].texture = Tex(0, 200, 0);
    culled->layer[0].depthFunc = GL_LESS;
    culled->layer[0].shininess = 20;
    culled->layer[0].texScale[0] = 2.0f;
    culled->layer[0].diffuse[1] = 0.5f;
    DShader *order[] = {blended, blended, packed, culled, packed, packed, blended, culled, culled};
    for (DShader *s : order)
        Queue(Square(geode.get()), s);
    // The test build's state check reads OpenGL after every pass: not the renderer's calls.
    const bool checking = DPipe::IsChecking();
    DPipe::SetChecking(false);
    gli::checkRedundant = true;
    for (int frame = 0; frame < 3; frame++)
    {
        if (frame == 1)
            glEnable(GL_LIGHTING);
        renderer->BeginFrame();
        gli::Reset();
        renderer->Render(queue.get());
        renderer->EndFrame();
        std::string names;
        for (const char *n : gli::redundant)
            names += std::string(n) + " ";
        EXPECT_TRUE(gli::redundant.empty()) << "frame " << frame << ": " << names;
        glDisable(GL_LIGHTING);
    }

    gli::checkRedundant = false;

    // Geobs that share a one-pass shader, unlit: each sets its vertex and coordinate arrays
    // (binding its two buffers when it has them; no normals without lighting) and draws,
    // nothing else. With one geob even its arrays are already set from the first Render.
    auto callsFor = [&](int geobs) {
        queue.reset(new DShaderRender);
        geode.reset(new DGeode("n.kmf"));
        DShader *s = new DShader;
        s->name = "one";
        s->layerCount = 1;
        s->layer[0].texture = Tex(0, 200, 0);
        queue->Add(s);
        DMaterial *m = new DMaterial;
        m->shader = s;
        geode->AddMaterial(m);
        for (int i = 0; i < geobs; i++)
            geode->AddGeob(Square(geode.get()));
        queue->Add(geode.get());
        renderer->BeginFrame();
        renderer->Render(queue.get());
        gli::Reset();
        renderer->Render(queue.get());
        long n = gli::total;
        renderer->EndFrame();
        return n;
    };
    ASSERT_TRUE(renderer->IsUsingBufferObjects());
    for (int perGeob : {5, 3})
    {
        long two = callsFor(2);
        EXPECT_EQ(callsFor(5) - two, 3 * perGeob);
        EXPECT_EQ(two - callsFor(1), 2 * perGeob - 1);
        renderer->SetBufferObjects(false);
    }
    DPipe::SetChecking(checking);
}

// The state check finds what was changed behind the cache during a frame, and nothing once
// the change went through it; code that puts back what it changed passes DKeptState.
TEST_F(Renderer, StateCheckFindsChangesBehindTheCache)
{
    struct
    {
        const char *difference;
        void (*change)();
        void (*repair)(DPipe *);
    } cases[] = {
        {"lighting: cache off, OpenGL on", [] { glEnable(GL_LIGHTING); },
         [](DPipe *p) { p->Enable(DPC_LIGHTING); }},
        {"normal array: cache off, OpenGL on", [] { glEnableClientState(GL_NORMAL_ARRAY); },
         [](DPipe *p) { p->EnableNormalArray(); }},
        {"unit 1 2D texturing: cache off, OpenGL on",
         [] {
             glActiveTexture(GL_TEXTURE1);
             glEnable(GL_TEXTURE_2D);
             glActiveTexture(GL_TEXTURE0);
         },
         [](DPipe *p) {
             p->SelectUnit(1);
             p->EnableTexture2D();
         }},
        {"alpha function: cache 519, OpenGL 516", [] { glAlphaFunc(GL_GREATER, 0.0f); },
         [](DPipe *p) { p->AlphaFunc(GL_GREATER, 0.0f); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.difference);
        glDisable(GL_LIGHTING);
        renderer->BeginFrame();
        EXPECT_EQ(pipe->Differences(), "");
        c.change();
        EXPECT_NE(pipe->Differences().find(c.difference), std::string::npos) << pipe->Differences();
        c.repair(pipe);
        EXPECT_EQ(pipe->Differences(), "");
        renderer->EndFrame();
        // Put back for the next case, through the cache as a frame would.
        pipe->Disable(DPC_LIGHTING);
        pipe->DisableNormalArray();
        pipe->SelectUnit(1);
        pipe->DisableTexture2D();
        pipe->SelectUnit(0);
        pipe->ApplyUnit();
        pipe->AlphaFunc(GL_ALWAYS, 0.0f);
    }
    {
        DKeptState kept("pushed attributes", pipe->GetTextureUnits());
        glPushAttrib(GL_ENABLE_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        glPopAttrib();
    }
}

// Geometry in buffer objects and in client arrays gives the same picture: a scene of
// multi-pass, packed, vertex-coloured and alpha-tested geobs with both overlays.
TEST_F(Renderer, BufferObjectsAndClientArraysDrawTheSamePicture)
{
    DShader *blended = ThreeLayers(true);
    DShader *packed = ThreeLayers(false);
    packed->name = "packed";
    DShader *tested = new DShader;
    tested->name = "tested";
    tested->flags = 0;
    tested->layerCount = 1;
    tested->layer[0].texture = Tex(0, 0, 200);
    tested->layer[0].alphaFunc = GL_GREATER;
    tested->layer[0].alphaRef = 0.25f;
    DShader *order[] = {blended, packed, tested};
    for (int i = 0; i < 3; i++)
    {
        DGeob *g = Square(geode.get());
        for (int v = 0; v < 4; v++)
        {
            g->vertices[3 * v] = g->vertices[3 * v] * 0.6f - 0.6f + 0.6f * i;
            g->vertices[3 * v + 1] *= 0.6f + 0.2f * i;
        }
        if (i == 1)
        {
            g->vcols = (float *)calloc(12, sizeof(float));
            g->vcolCount = 4;
            for (int k = 0; k < 12; k++)
                g->vcols[k] = (k % 3 == 1) ? 0.5f : 1.0f;
        }
        Queue(g, order[i]);
    }
    renderer->SetFlags(renderer->GetFlags() | DRF_PAINT_WIREFRAME | DRF_PAINT_NORMALS);
    std::vector<uint8_t> pictures[2];
    long bindings[2];
    for (int useBuffers = 0; useBuffers < 2; useBuffers++)
    {
        renderer->SetBufferObjects(useBuffers != 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gli::bindBufferCalls = 0;
        Frame(true);
        bindings[useBuffers] = gli::bindBufferCalls;
        pictures[useBuffers] = Grab();
    }
    EXPECT_TRUE(renderer->IsUsingBufferObjects());
    EXPECT_EQ(bindings[0], 0);
    EXPECT_GT(bindings[1], 0);
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_NE(At(pictures[1], W / 2, H / 2), 0u);
    // The frame leaves no buffer bound for the drawing that follows.
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

// A geob whose positions change in place, with the same counts, is drawn where it is now: the
// buffer objects of its old positions are not drawn again (by the arrays' generation, since the
// counts alone cannot tell). Two geobs, so that the freed buffer names may come back at once.
TEST_F(Renderer, ArraysChangedInPlaceAreUploadedAgain)
{
    DShader *s = new DShader;
    s->name = "solid";
    s->flags = 0;
    s->layerCount = 1;
    s->layer[0].texture = Tex(0, 200, 0);
    s->EnsureStats();
    DGeob *moving = Square(geode.get()), *still = Square(geode.get());
    auto place = [](DGeob *g, float x, float y) {
        static const float v[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        for (int k = 0; k < 4; k++)
        {
            g->vertices[3 * k] = v[2 * k] * 0.5f + x;
            g->vertices[3 * k + 1] = v[2 * k + 1] * 0.5f + y;
        }
    };
    place(moving, -0.5f, 0.5f);
    place(still, 0, -0.5f);
    Queue(moving, s);
    Queue(still, s);
    renderer->SetBufferObjects(true);
    auto lit = [&](const std::vector<uint8_t> &p, float x, float y) {
        return At(p, (int)((x + 1) * 0.5f * W), (int)((1 - y) * 0.5f * H)) != 0u; // y up
    };
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Frame();
    std::vector<uint8_t> before = Grab();
    ASSERT_TRUE(lit(before, -0.5f, 0.5f));
    ASSERT_FALSE(lit(before, 0.5f, 0.5f));
    ASSERT_NE(moving->buffers, nullptr);

    place(moving, 0.5f, 0.5f);
    moving->ArraysChanged();
    for (int frame = 0; frame < 2; frame++)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Frame();
        std::vector<uint8_t> after = Grab();
        EXPECT_FALSE(lit(after, -0.5f, 0.5f)) << "frame " << frame;
        EXPECT_TRUE(lit(after, 0.5f, 0.5f)) << "frame " << frame;
        EXPECT_TRUE(lit(after, 0, -0.5f)) << "frame " << frame;
    }
}

// Runs in a child process whose GL lists no buffer objects.
TEST_F(Renderer, ChildWithoutBufferObjects)
{
    if (!getenv("LACQUER_RENDERER_CHILD"))
        GTEST_SKIP() << "runs in the child process of FallbackWithoutBufferObjects";
    // (Mesa then lists fewer extensions than buffer objects alone, so the renderer may also
    // fall back to single pass; what matters here is that it draws from client arrays.)
    EXPECT_FALSE(renderer->IsUsingBufferObjects());
    DShader *s = ThreeLayers(false);
    Queue(Square(geode.get()), s);
    gli::bindBufferCalls = 0;
    Frame();
    EXPECT_EQ(gli::bindBufferCalls, 0);
    EXPECT_GT(drawCalls, 0);
    EXPECT_NE(At(Grab(), W / 2 + 10, H / 2 - 10), 0u);
}

TEST_F(Renderer, FallbackWithoutBufferObjects)
{
    if (getenv("LACQUER_RENDERER_CHILD"))
        GTEST_SKIP();
    RunChildWithout("GL_ARB_vertex_buffer_object", "ChildWithoutBufferObjects");
}

// A cube-map layer turns the generated eye-space normals back into the world's orientation
// (the view's rotation inverted, mirrored in x): the same picture as the texture matrix built
// step by step in OpenGL, under a turned view, for the first geob and a later one alike.
TEST_F(Renderer, CubeMapFollowsTheViewLikeTheStepwiseTextureMatrix)
{
    DCubeMap *cube = new DCubeMap;
    textures.push_back(cube);
    cube->SetSize(1, 1);
    cube->EnableMipmap(false);
    cube->SetMinFilter(GL_NEAREST);
    cube->SetMagFilter(GL_NEAREST);
    cube->Create();
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->GetTexID());
    static const uint8_t faces[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                        {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    for (int f = 0; f < 6; f++)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, faces[f]);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);

    DShader *s = new DShader;
    s->name = "cube";
    s->flags = 0;
    s->layerCount = 1;
    s->layer[0].texture = cube;
    s->layer[0].texGen[0] = s->layer[0].texGen[1] = s->layer[0].texGen[2] = GL_NORMAL_MAP;
    // Two squares, their normals fanned out so several faces show.
    for (int k = 0; k < 2; k++)
    {
        DGeob *g = Square(geode.get());
        for (int v = 0; v < 4; v++)
        {
            g->vertices[3 * v] = g->vertices[3 * v] * 0.9f + (k ? 0.5f : -0.5f);
            g->normals[3 * v] = (v % 2) ? 0.9f : -0.9f;
            g->normals[3 * v + 1] = (v / 2) ? 0.9f : -0.9f;
        }
        Queue(g, s);
    }
    auto view = []() {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(35, 0, 1, 0);
        glRotatef(-20, 1, 0, 0);
        glTranslatef(0.05f, 0, 0);
    };
    for (int turned = 0; turned < 2; turned++)
    {
        SCOPED_TRACE(turned);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        renderer->BeginFrame();
        if (turned)
            view();
        renderer->Render(queue.get());
        renderer->EndFrame();
        std::vector<uint8_t> got = Grab();

        // The same squares drawn step by step.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (turned)
            view();
        float mv[16], m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[c * 4 + r] = mv[r * 4 + c];
        m[3] = m[7] = m[11] = 0.0f;
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMultMatrixf(m);
        glScalef(-1, 1, 1);
        glMatrixMode(GL_MODELVIEW);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube->GetTexID());
        glEnable(GL_TEXTURE_CUBE_MAP);
        for (GLenum c : {GL_S, GL_T, GL_R})
            glTexGeni(c, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        glEnable(GL_TEXTURE_GEN_R);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        for (int k = 1; k <= 2; k++)
        {
            DGeob *g = geode->GetGeob(k == 1 ? 0 : geode->GetGeobCount() - 1);
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < 6; i++)
            {
                int v = g->indices[i];
                glNormal3fv(g->normals + 3 * v);
                glVertex3fv(g->vertices + 3 * v);
            }
            glEnd();
        }
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);
        glDisable(GL_TEXTURE_CUBE_MAP);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<uint8_t> want = Grab();
        size_t differ = 0, drawn = 0;
        for (size_t i = 0; i < want.size(); i += 4)
        {
            differ += memcmp(&want[i], &got[i], 3) != 0;
            drawn += (want[i] | want[i + 1] | want[i + 2]) != 0;
        }
        EXPECT_GT(drawn, 1000u);
        EXPECT_LE(differ, drawn / 100) << "of " << drawn; // edges may round apart
    }
}

TEST_F(Renderer, NothingDrawnWithoutAPipe)
{
    DRenderer bare;
    DShaderRender q;
    CaptureStderr();
    bare.Render(&q);
    EXPECT_NE(GetCapturedStderr().find("DRenderer:Render(); no pipe yet"), std::string::npos);
}

// ---- Map textures ----

void WriteBMP(const std::string &path, const uint8_t (*bgr)[3], int w, int h)
{
    int stride = (w * 3 + 3) & ~3;
    int size = 54 + stride * h;
    std::vector<uint8_t> f(size, 0);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            f[at + i] = (uint8_t)(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    f[26] = 1;
    f[28] = 24;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            memcpy(&f[54 + y * stride + x * 3], bgr[y * w + x], 3);
    FILE *fp = fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    fwrite(f.data(), 1, f.size(), fp);
    fclose(fp);
}

TEST_F(Renderer, MapTexturesKeyMagentaInBitmapsAndStubMissingFiles)
{
    std::string dir = TempDir() + "/";
    const uint8_t keyed[4][3] = {{255, 0, 255}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    const uint8_t plain[4][3] = {{10, 20, 30}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    WriteBMP(dir + "keyed.bmp", keyed, 2, 2);
    WriteBMP(dir + "plain.BMP", plain, 2, 2);
    QBitMap opaque(32, 2, 2, 0);
    for (int i = 0; i < 4; i++)
        opaque.GetBuffer()[i * 4 + 3] = 255;
    ASSERT_TRUE(opaque.WriteTGA((dir + "opaque.tga").c_str(), QBM_WRITE_TGA32));

    DShaderLayer layer;
    layer.flags &= ~(uint32_t)DSL_MIPMAP;
    layer.minFilter = GL_LINEAR;
    std::unique_ptr<DTexture> k(DShaderLoader::CreateMapTexture(dir.c_str(), &layer, "keyed.bmp"));
    std::unique_ptr<DTexture> p(DShaderLoader::CreateMapTexture(dir.c_str(), &layer, "plain.BMP"));
    std::unique_ptr<DTexture> o(DShaderLoader::CreateMapTexture(dir.c_str(), &layer, "opaque.tga"));
    CaptureStderr();
    std::unique_ptr<DTexture> m(DShaderLoader::CreateMapTexture(dir.c_str(), &layer, "sub/missing.tga"));
    std::string log = GetCapturedStderr();

    EXPECT_TRUE(k->HasAlpha());
    EXPECT_FALSE(p->HasAlpha());
    EXPECT_FALSE(o->HasAlpha());
    EXPECT_FALSE(m->HasAlpha());
    EXPECT_STREQ(k->GetName(), "keyed.bmp");
    EXPECT_STREQ(m->GetName(), "missing.tga");
    EXPECT_EQ(k->GetMinFilter(), GL_LINEAR);
    EXPECT_FALSE(k->IsMipmapped());
    EXPECT_EQ(k->GetWrapS(), GL_REPEAT);
    // The folder's own separator is not doubled.
    const std::string folder = dir.back() == '/' ? dir : dir + "/";
    EXPECT_NE(log.find("Can't load map '" + folder + "sub/missing.tga'; creating red stub image"), std::string::npos)
        << log;

    // The keyed pixel (first in the file: bottom left) is transparent black.
    k->Bind();
    uint8_t px[2 * 2 * 4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0);
    EXPECT_EQ(px[4 * 1 + 0], 255); // blue in BGR order: (0,0,255) is red
    EXPECT_EQ(px[4 * 1 + 3], 255);
    m->Bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[3], 255);
}

} // namespace
