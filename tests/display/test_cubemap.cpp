// Reflections through the renderer's cube maps: a mirror sphere drawn with reflection-map
// generation shows what the faces hold, loaded from six image files or the built-in gradient.
#include "drawing_window.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/pipe.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bitmap.h"
#include "vireo/info.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A unit-radius sphere (scaled by r) around the origin, outward normals.
DGeob *Sphere(DGeode *geode, float r)
{
    const int slices = 48, stacks = 24;
    DGeob *g = new DGeob(geode);
    g->vertexCount = (slices + 1) * (stacks + 1);
    g->vertices = (float *)calloc((size_t)g->vertexCount * 3, sizeof(float));
    g->normals = (float *)calloc((size_t)g->vertexCount * 3, sizeof(float));
    g->normalCount = g->vertexCount;
    int v = 0;
    for (int j = 0; j <= stacks; j++)
        for (int i = 0; i <= slices; i++, v++)
        {
            double phi = M_PI * j / stacks, theta = 2 * M_PI * i / slices;
            float n[3] = {(float)(sin(phi) * cos(theta)), (float)cos(phi), (float)(sin(phi) * sin(theta))};
            for (int k = 0; k < 3; k++)
            {
                g->normals[v * 3 + k] = n[k];
                g->vertices[v * 3 + k] = n[k] * r;
            }
        }
    g->indexCount = slices * stacks * 6;
    g->indices = (uint16_t *)calloc((size_t)g->indexCount, sizeof(uint16_t));
    int n = 0;
    for (int j = 0; j < stacks; j++)
        for (int i = 0; i < slices; i++)
        {
            uint16_t a = (uint16_t)(j * (slices + 1) + i), b = (uint16_t)(a + slices + 1);
            uint16_t q[6] = {a, b, (uint16_t)(a + 1), (uint16_t)(a + 1), b, (uint16_t)(b + 1)};
            for (uint16_t x : q)
                g->indices[n++] = x;
        }
    return g;
}

struct Rgb
{
    int r, g, b;
};
const Rgb kFaceColours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

class CubeMapReflection : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1.0 * W / H, 1.0 * W / H, -1, 1, 0.5, 10);
        glMatrixMode(GL_MODELVIEW);
        // The sphere sits in front of the eye, as a model in the editor does.
        glLoadIdentity();
        glTranslatef(0, 0, -4);
        if (!pipe)
            pipe = new DPipe;
        NewRenderer();
        dir = TempDir();
    }
    void TearDown() override
    {
        queue.reset();
        geode.reset();
        renderer.reset();
    }

    void NewRenderer()
    {
        renderer.reset(new DRenderer);
        CaptureStderr();
        renderer->SetPipe(pipe);
        GetCapturedStderr();
    }

    // Reads the options from a gfx.ini holding the text; answers what the loading reported.
    std::string ReadOptions(const std::string &text)
    {
        std::string path = dir + "/gfx.ini";
        std::ofstream(path) << text;
        QInfo info(path.c_str());
        CaptureStderr();
        renderer->ReadOptions(&info, "renderer");
        return GetCapturedStderr();
    }

    void WriteFaces(const std::string &ext)
    {
        static const char *names[6] = {"posx", "negx", "posy", "negy", "posz", "negz"};
        for (int f = 0; f < 6; f++)
        {
            QBitMap bm(32, 8, 8, 0);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                {
                    uint8_t *p = bm.PixelAddress(x, y);
                    p[0] = (uint8_t)kFaceColours[f].r;
                    p[1] = (uint8_t)kFaceColours[f].g;
                    p[2] = (uint8_t)kFaceColours[f].b;
                    p[3] = 255;
                }
            ASSERT_TRUE(bm.Write((dir + "/sky_" + names[f] + ext).c_str(), ext == ".rgb" ? 0 : 1));
        }
    }

    // One frame of the mirror sphere drawn with the first cube map.
    std::vector<uint8_t> DrawMirrorSphere()
    {
        geode.reset(new DGeode("sphere.kmf"));
        queue.reset(new DShaderRender);
        DShader *s = new DShader;
        s->name = "mirror";
        s->flags = 0;
        s->layerCount = 1;
        DShaderLayer &l = s->layer[0];
        l.texture = renderer->GetCubeMap(0);
        l.texGen[0] = l.texGen[1] = l.texGen[2] = GL_REFLECTION_MAP;
        l.texEnv = GL_REPLACE;
        DGeob *g = Sphere(geode.get(), 0.9f);
        geode->AddGeob(g);
        DMaterial *m = new DMaterial;
        m->shader = s;
        g->materialIndex = geode->GetMaterialCount();
        geode->AddMaterial(m);
        queue->Add(s);
        queue->Add(geode.get());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        renderer->BeginFrame();
        renderer->Render(queue.get());
        renderer->EndFrame();
        return Grab();
    }

    static DPipe *pipe;
    std::unique_ptr<DRenderer> renderer;
    std::unique_ptr<DGeode> geode;
    std::unique_ptr<DShaderRender> queue;
    std::string dir;
};

DPipe *CubeMapReflection::pipe = nullptr;

int CountColour(const std::vector<uint8_t> &px, const Rgb &c)
{
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (std::abs(px[i] - c.r) < 40 && std::abs(px[i + 1] - c.g) < 40 && std::abs(px[i + 2] - c.b) < 40)
            n++;
    return n;
}

// Mean brightness of the window's rows y0..y1 (from the top) that are not background.
double MeanBrightness(const std::vector<uint8_t> &px, int y0, int y1, int w, int h)
{
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < w; x++)
        {
            const uint8_t *p = &px[((size_t)(h - 1 - y) * w + x) * 4];
            if (p[0] + p[1] + p[2] == 0)
                continue;
            sum += p[0] + p[1] + p[2];
            n++;
        }
    return n ? sum / n : 0;
}

} // namespace

// Six faces of six colours, in each of two image formats the readers know: a mirror sphere
// reflects every one of them.
TEST_F(CubeMapReflection, SixFacesShowOnAMirrorSphere)
{
    for (const char *ext : {".tga", ".rgb"})
    {
        SCOPED_TRACE(ext);
        WriteFaces(ext);
        std::string log = ReadOptions(std::string("renderer\n{\n  cubemap0=") + dir + "/sky_%s" + ext + "\n}\n");
        EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
        std::vector<uint8_t> px = DrawMirrorSphere();
        for (int f = 0; f < 6; f++)
            EXPECT_GT(CountColour(px, kFaceColours[f]), 15) << "face " << f;
    }
}

// Without keys, and with keys that name nothing usable, the first cube map holds the gradient:
// the sphere's upper half reflects the bright sky, its lower half the dark ground.
TEST_F(CubeMapReflection, GradientWithoutUsableKeys)
{
    struct Case
    {
        const char *ini;
        const char *message;
    };
    const Case cases[] = {
        {"renderer\n{\n  single_pass=0\n}\n", nullptr},
        {"cubemap0=missing_%s.tga\n", "Can't load cube map face"},
        {"renderer\n{\n  cubemap0=no_placeholder.tga\n}\n", "needs exactly one %s"},
        {"renderer\n{\n  cubemap0=%s_%s_%n.tga\n}\n", "needs exactly one %s"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.ini);
        NewRenderer();
        std::string log = ReadOptions(c.ini);
        if (c.message)
        {
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
        }
        EXPECT_NE(renderer->GetCubeMap(0)->GetTexID(), 0u);
        EXPECT_STREQ(renderer->GetCubeMap(0)->GetName(), "gradient");
        std::vector<uint8_t> px = DrawMirrorSphere();
        double top = MeanBrightness(px, 0, H / 2 - 10, W, H);
        double bottom = MeanBrightness(px, H / 2 + 10, H, W, H);
        EXPECT_GT(top, bottom + 200) << "top " << top << " bottom " << bottom;
    }
}
