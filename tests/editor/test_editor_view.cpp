// The editor's view under the user's hands, end to end: space stops the turning, drags rotate
// and pan, the wheel zooms, Home resets; ctrl+click picks the shader under the pointer; the
// thumbnails fit the view and unfold cube maps. Judged by the view's pixels.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include "render/geode.h"
#include "render/material.h"
#include "vireo/bitmap.h"
#include "vireo/file.h"

#include <algorithm>
#include <cstring>

using namespace editor_test;

namespace {

bool IsGreen(const unsigned char *p) { return p[1] > p[0] + 60 && p[1] > p[2] + 60; }

// Pixels of a rectangle that differ between two pictures.
int Differences(const Shot &a, const Shot &b, int x0, int y0, int x1, int y1)
{
    if (a.w != b.w || a.h != b.h)
        return -1;
    return a.Count(x0, y0, x1, y1, [&](const unsigned char *p) {
        const unsigned char *q = b.rgb.data() + (p - a.rgb.data());
        return p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    });
}

// Column 2 holds no overlay text, so two pictures of a still model match there exactly.
int Column2Differences(const Shot &a, const Shot &b) { return Differences(a, b, 2 * kCol, 0, kViewW, kCol); }

// Mean x of the model's pixels in column 2.
double CentroidX2(const Shot &s)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < kCol; y++)
        for (int x = 2 * kCol; x < kViewW; x++)
            if (!IsBackground(s.At(x, y)))
            {
                sum += x;
                n++;
            }
    return n ? sum / n : 0;
}

// Waits until the inputs sent so far are answered and two frames in a row agree in column 2 (the
// frame in flight is done). A still model's frames differ in the frame-rate line.
Shot Settled(Editor &e)
{
    e.WaitFrames();
    Shot last = e.GrabView();
    for (int i = 0; i < 20 && e.WaitFrames(1); i++)
    {
        Shot now = e.GrabView();
        if (Column2Differences(last, now) == 0)
            return now;
        last = now;
    }
    return last;
}

class ViewEditor : public SampleEditorTest
{
protected:
    // Drags with a button from one view point to another in small steps.
    void Drag(int button, int x0, int y0, int x1, int y1)
    {
        std::string w = std::to_string(e.view);
        Editor::Xdo("mousemove --window " + w + " " + std::to_string(x0) + " " + std::to_string(y0) + " mousedown " +
                    std::to_string(button));
        for (int i = 1; i <= 8; i++)
            Editor::Xdo("mousemove --window " + w + " " + std::to_string(x0 + (x1 - x0) * i / 8) + " " +
                        std::to_string(y0 + (y1 - y0) * i / 8));
        Editor::Xdo("mouseup " + std::to_string(button));
    }
};

} // namespace

// Space stops and restarts the turning; a left drag rotates, the wheel zooms, a middle drag
// pans, and Home brings back exactly the picture of the start.
TEST_F(ViewEditor, DragsWheelAndHomeMoveTheStillModel)
{
    e.Key("space");
    e.Key("Home");
    Shot home = Settled(e);
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_EQ(Column2Differences(home, e.GrabView()), 0) << "space stops the turning";

    Drag(1, kCol + 60, 128, kCol + 180, 150);
    Shot rotated = Settled(e);
    EXPECT_GT(Column2Differences(home, rotated), 500) << "a left drag rotates the model";
    e.Key("Home");
    EXPECT_EQ(Column2Differences(home, Settled(e)), 0) << "Home undoes the rotation";

    int before = Coverage(home, 2);
    for (int i = 0; i < 3; i++)
        e.Click(e.view, 2 * kCol + 128, 128, 4);
    int nearer = Coverage(Settled(e), 2);
    EXPECT_GT(nearer, before * 1.3) << "wheel away from the user zooms in";
    for (int i = 0; i < 6; i++)
        e.Click(e.view, 2 * kCol + 128, 128, 5);
    EXPECT_LT(Coverage(Settled(e), 2), before * 0.8) << "wheel towards the user zooms out";
    e.Key("Home");

    double x0 = CentroidX2(Settled(e));
    Drag(2, 2 * kCol + 100, 128, 2 * kCol + 140, 128);
    double x1 = CentroidX2(Settled(e));
    EXPECT_NEAR(x1 - x0, 40, 12) << "the model follows a middle drag";
    e.Key("Home");
    EXPECT_EQ(Column2Differences(home, Settled(e)), 0);

    e.Key("space");
    Shot a = e.GrabView();
    EXPECT_TRUE(WaitFor([&] { return Column2Differences(a, e.GrabView()) > 0; }, 10000))
        << "space turns the model again";
}

// W and N draw the wireframe and normals overlays over the still model and take them off again
// (a test build stops the program if they leave the state cache behind OpenGL's state).
TEST_F(ViewEditor, OverlaysComeAndGo)
{
    e.Key("space");
    e.Key("Home");
    Shot plain = Settled(e);
    for (const char *key : {"w", "n"}) {
        SCOPED_TRACE(key);
        e.Key(key);
        EXPECT_TRUE(WaitFor([&] { return Column2Differences(plain, e.GrabView()) > 100; }, 10000))
            << "the overlay shows";
        e.Key(key);
        EXPECT_TRUE(WaitFor([&] { return Column2Differences(plain, e.GrabView()) == 0; }, 10000)) << "and goes";
        ASSERT_TRUE(e.Running()) << e.Log();
    }
}

// A scene of two boxes side by side, shader "left" (red map) and shader "right" (green map);
// the thumbnail of layer 0 shows the edited shader's map.
class PickEditor : public ViewEditor
{
protected:
    void Prepare() override
    {
        auto solid = [&](const char *name, int r, int g, int b) {
            QBitMap bm(32, 8, 8, 0);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++)
                {
                    uint8_t *p = bm.PixelAddress(x, y);
                    p[0] = (uint8_t)r, p[1] = (uint8_t)g, p[2] = (uint8_t)b, p[3] = 255;
                }
            bm.Write(e.Path(std::string("models/") + name).c_str(), 1);
        };
        solid("red.tga", 230, 20, 20);
        solid("green.tga", 20, 230, 20);
        WriteFile(e.Path("models/edit.shd"), "shader_left\n{\n  layer0\n  {\n    map=red.tga\n  }\n}\n"
                                             "shader_right\n{\n  layer0\n  {\n    map=green.tga\n  }\n}\n");

        DGeode geode("halves");
        for (int side = 0; side < 2; side++)
        {
            DMaterial *m = new DMaterial();
            m->name = side ? "right" : "left";
            geode.AddMaterial(m);
            // A box of one half: x from 0.1 to 2 on its side, 1.5 high, 0.5 deep.
            float x0 = side ? 0.1f : -2.0f, x1 = side ? 2.0f : -0.1f;
            const float c[8][3] = {{x0, -0.75f, -0.25f}, {x1, -0.75f, -0.25f}, {x1, 0.75f, -0.25f},
                                   {x0, 0.75f, -0.25f},  {x0, -0.75f, 0.25f},  {x1, -0.75f, 0.25f},
                                   {x1, 0.75f, 0.25f},   {x0, 0.75f, 0.25f}};
            static const uint16_t faces[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                               3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
            DGeob *g = new DGeob(&geode);
            g->materialIndex = side;
            g->vertexCount = g->normalCount = g->tvertCount = 8;
            g->vertices = (float *)malloc(sizeof c);
            memcpy(g->vertices, c, sizeof c);
            g->normals = (float *)calloc(24, sizeof(float));
            g->tverts = (float *)calloc(16, sizeof(float));
            for (int v = 0; v < 8; v++)
                g->normals[v * 3 + 2] = c[v][2] < 0 ? -1.0f : 1.0f;
            g->indexCount = 36;
            g->indices = (uint16_t *)malloc(sizeof faces);
            memcpy(g->indices, faces, sizeof faces);
            g->bursts = 1;
            g->burstStart[0] = 0;
            g->burstCount[0] = 36;
            g->burstMaterial[0] = 0;
            g->burstVPP[0] = 3;
            geode.AddGeob(g);
        }
        {
            QFile file(e.Path("models/halves.kmf").c_str(), QFile::WRITE);
            ASSERT_TRUE(geode.ExportKMF(&file));
        }
        WriteFile(e.Path("lacquer.ini"), "resolution\n{\n  width=1000\n  height=800\n  bits=24\n}\n"
                                         "view\n{\n  width=768\n  height=576\n}\n"
                                         "prefs\n{\n  model=models/halves.kmf\n  size=4\n}\n");
    }

    // The colour of thumbnail 0's centre: the edited shader's map.
    const unsigned char *Thumbnail(const Shot &s) { return s.At(105, kViewH - 105); }
};

TEST_F(PickEditor, CtrlClickPicksTheShaderUnderThePointer)
{
    e.Key("space");
    e.Key("Home");
    Shot s = Settled(e);
    ASSERT_TRUE(IsRed(Thumbnail(s))) << "the file's first shader is edited at start";

    // Find a red and a green point of the model in each column; a ctrl+click on a point makes
    // its shader the edited one, whatever the column.
    for (int k = 0; k < 3; k++)
    {
        SCOPED_TRACE(k);
        int red[2] = {-1, -1}, green[2] = {-1, -1};
        for (int y = 40; y < kCol - 40; y += 4)
            for (int x = k * kCol + 10; x < (k + 1) * kCol - 10; x += 4)
            {
                if (IsRed(s.At(x, y)) && red[0] < 0)
                    red[0] = x, red[1] = y;
                if (IsGreen(s.At(x, y)) && green[0] < 0)
                    green[0] = x, green[1] = y;
            }
        ASSERT_GE(red[0], 0);
        ASSERT_GE(green[0], 0);
        auto ctrlClick = [&](int x, int y) {
            Editor::Xdo("mousemove --window " + std::to_string(e.view) + " " + std::to_string(x) + " " +
                        std::to_string(y) + " keydown ctrl click 1 keyup ctrl");
            ASSERT_TRUE(e.WaitFrames()) << "answered";
        };
        ctrlClick(green[0], green[1]);
        EXPECT_TRUE(WaitFor([&] { return IsGreen(Thumbnail(e.GrabView())); }, 5000));
        // The background, and the thumbnail row, change nothing.
        ctrlClick(k * kCol + 3, 3);
        ctrlClick(105, kViewH - 105);
        EXPECT_TRUE(IsGreen(Thumbnail(e.GrabView())));
        ctrlClick(red[0], red[1]);
        EXPECT_TRUE(WaitFor([&] { return IsRed(Thumbnail(e.GrabView())); }, 5000));
    }
    // A plain click rotates nothing and picks nothing.
    EXPECT_TRUE(e.Running());
}

// Eight layers all fit the 768-pixel view; a click on the last one edits it; a cube-map
// layer's thumbnail shows the cross of its faces on a dark square.
class EightLayerEditor : public ViewEditor
{
protected:
    void Prepare() override
    {
        std::string shd = "shader_body\n{\n";
        for (int i = 0; i < 8; i++)
            shd += "  layer" + std::to_string(i) + "\n  {\n    map=" + (i == 3 ? "$trackenvmap" : "paint.tga") +
                   "\n    blendfunc=add\n  }\n";
        WriteFile(e.Path("models/edit.shd"), shd + "}\n");
    }
};

TEST_F(EightLayerEditor, ThumbnailsFitTheViewAndFollowClicks)
{
    const double scale = kViewW / (180.0 * 8);
    auto centre = [&](int i) { return (int)(scale * (105 + 180 * i)); };
    const int cy = kViewH - (int)(scale * 105);
    Shot s = e.GrabView();
    for (int i = 0; i < 8; i++)
        EXPECT_FALSE(IsBackground(s.At(centre(i), cy))) << "thumbnail " << i;
    // The frame of the edited layer 0 surrounds a thumbnail 80 pixels wide.
    const int half = (int)(scale * 75);
    EXPECT_TRUE(IsWhite(s.At(centre(0) - half - 2, cy)));
    EXPECT_FALSE(IsWhite(s.At(centre(7) - half - 2, cy)));

    ASSERT_TRUE(e.Click(e.view, centre(7), cy));
    EXPECT_TRUE(WaitFor([&] { return IsWhite(e.GrabView().At(centre(7) - half - 2, cy)); }, 5000));
    EXPECT_FALSE(IsWhite(e.GrabView().At(centre(0) - half - 2, cy)));

    // The cube-map cross: dark corners, faces in the middle row and column.
    s = e.GrabView();
    auto dark = [](const unsigned char *p) { return p[0] < 60 && p[1] < 60 && p[2] < 60 && p[0] > 20; };
    const int c3 = centre(3);
    EXPECT_TRUE(dark(s.At(c3 - half + 3, cy - half + 3)));
    EXPECT_TRUE(dark(s.At(c3 + half - 3, cy - half + 3)));
    EXPECT_FALSE(dark(s.At(c3, cy)));
    EXPECT_FALSE(dark(s.At(c3 - half + 3, cy)));
}
