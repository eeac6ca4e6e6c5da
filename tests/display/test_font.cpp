// Screen fonts (metrics, widths, glyph lists, canvas text through the glyph texture against the
// lists) and texture fonts (description, glyph coordinates, drawing, bad descriptions).
#include "drawing_window.h"

#include "render/texture.h"
#include "render/texturefont.h"
#include "vireo/bitmap.h"
#include "vireo/canvas.h"
#include "vireo/font.h"

#include "vireo/gl.h"
#include <cstring>
#include <fstream>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class Font : public DrawingWindowTest
{
};

// Writes name.dtf with the given text and, unless imgW is 0, an imgW x imgH name.tga: opaque
// red in its top 8 rows, opaque white below.
std::string WriteFont(const std::string &dir, const char *name, const std::string &dtf, int imgW,
                      int imgH)
{
    std::string base = dir + "/" + name;
    std::ofstream(base + ".dtf") << dtf;
    if (imgW)
    {
        QBitMap bm(32, imgW, imgH, 0);
        memset(bm.GetBuffer(), 255, bm.GetBufferSize());
        for (int y = 0; y < 8 && y < imgH; y++)
            for (int x = 0; x < imgW; x++)
            {
                uint8_t *p = bm.PixelAddress(x, imgH - 1 - y);
                p[1] = p[2] = 0;
            }
        EXPECT_TRUE(bm.Write((base + ".tga").c_str(), QBM_WRITE_TGA32));
    }
    return base;
}

// Glyph boxes for 'A' (8 x 16 at the origin) and '~' (6 x 16 beside it), codes 32..126.
const char *kGlyphs = "general\n{\n  minchar=32\n  maxchar=126\n}\n"
                      "chars\n{\n"
                      "  char65\n  {\n    x=0\n    y=0\n    wid=8\n    hgt=16\n  }\n"
                      "  char126\n  {\n    x=8\n    y=0\n    wid=6\n    hgt=16\n  }\n"
                      "}\n";

} // namespace

TEST_F(Font, ArialSixteenHasCellHeightSixteenAndDrawsInsideItsBox)
{
    QFont f("arial", 16, 0, 2, 0);
    ASSERT_TRUE(f.Create());
    EXPECT_EQ(f.GetHeight(), 16);
    EXPECT_GT(f.GetAscent(), 8);
    EXPECT_LT(f.GetAscent(), 16);
    EXPECT_NE(f.GetListBase(), 0u);
    EXPECT_EQ(QFont::StyleWeight(2), 700);

    // Draw "Hx" with its cell top at (20, 30) the way the canvas places text.
    const int x = 20, top = 30;
    const int b = H - (top + f.GetAscent());
    glColor4f(1, 1, 1, 1);
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, (float)x, (float)b, nullptr);
    glListBase(f.GetListBase());
    glCallLists(2, GL_UNSIGNED_BYTE, "Hx");

    std::vector<uint8_t> px = Grab();
    const int width = f.GetWidth("Hx");
    int inside = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int xx = 0; xx < W; xx++)
            if (At(px, xx, y))
            {
                if (xx >= x && xx < x + width && y >= top && y < top + f.GetHeight())
                    inside++;
                else
                    outside++;
            }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);

    // Glyphs stand upright: a 'T' has its bar in its top lit row and its stem below.
    glClear(GL_COLOR_BUFFER_BIT);
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, 60.0f, (float)b, nullptr);
    glCallLists(1, GL_UNSIGNED_BYTE, "T");
    px = Grab();
    int first = -1, last = -1, topWidth = 0, bottomWidth = 0;
    for (int y = 0; y < H; y++)
    {
        int n = 0;
        for (int xx = 0; xx < W; xx++)
            n += At(px, xx, y) != 0;
        if (!n)
            continue;
        if (first < 0)
        {
            first = y;
            topWidth = n;
        }
        last = y;
        bottomWidth = n;
    }
    ASSERT_GE(first, 0);
    EXPECT_GT(topWidth, 2 * bottomWidth);
    EXPECT_LE(last, top + f.GetAscent() - 1); // a 'T' ends on the baseline
    EXPECT_GE(last, top + f.GetAscent() - 2);
}

TEST_F(Font, WidthsAddUpAndBytesWithoutGlyphsTakeNoRoom)
{
    QFont f("courier", 8, 1, 0, 0);
    ASSERT_TRUE(f.Create());
    EXPECT_EQ(f.GetHeight(), 8);
    const int a = f.GetWidth('a'), b = f.GetWidth('b'), c = f.GetWidth('c');
    EXPECT_GT(a, 0);
    EXPECT_EQ(f.GetWidth("abc"), a + b + c);
    EXPECT_EQ(f.GetWidth("abc", -1), a + b + c);
    EXPECT_EQ(f.GetWidth("abc", 2), a + b);
    EXPECT_EQ(f.GetWidth("abc", 10), a + b + c); // stops at the terminator
    EXPECT_EQ(f.GetWidth("abc", 0), 0);
    EXPECT_EQ(f.GetWidth("abc", -5), 0);
    EXPECT_EQ(f.GetWidth(""), 0);
    EXPECT_EQ(f.GetWidth(nullptr), 0);
    EXPECT_EQ(f.GetWidth('\n'), 0);
    EXPECT_EQ(f.GetWidth(0xE9), 0);
}

TEST_F(Font, UnknownFaceFallsBackToAMatchAndBadSizesFail)
{
    QFont any("no-such-face-anywhere", 12, 0, 9, 0); // style outside 0..4: default weight
    EXPECT_TRUE(any.Create());
    EXPECT_EQ(any.GetHeight(), 12);
    EXPECT_EQ(QFont::StyleWeight(9), 0);

    QFont huge("arial", 100000, 0, 0, 0);
    EXPECT_FALSE(huge.Create());
    EXPECT_EQ(huge.GetHeight(), 0);
}

namespace {

// A background that blending and a coloured glyph both show against: vertical stripes.
void Stripes(int w, int h)
{
    glDisable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int x = 0; x < w; x += 8)
    {
        glColor4ub((GLubyte)(x * 3), 90, (GLubyte)(200 - x), 255);
        glVertex2i(x, 0);
        glVertex2i(x + 4, 0);
        glVertex2i(x + 4, h);
        glVertex2i(x, h);
    }
    glEnd();
}

// The line as the font's display lists draw it, placed and coloured as the canvas does.
void ListText(QCanvas &cv, QFont &f, const char *text, int x, int y, int h)
{
    cv.ApplyBlend();
    const QColor *c = cv.GetColor();
    glColor4ub((GLubyte)c->GetRed(), (GLubyte)c->GetGreen(), (GLubyte)c->GetBlue(), (GLubyte)c->GetAlpha());
    glRasterPos2i(0, 0);
    glBitmap(0, 0, 0, 0, (float)x, (float)(h - (y + f.GetAscent())), nullptr);
    glListBase(f.GetListBase());
    glCallLists((GLsizei)strlen(text), GL_UNSIGNED_BYTE, text);
}

} // namespace

// The canvas draws through the glyph texture; its pixels must be exactly the lists' pixels, for
// each font, blend mode and colour, with lines cut at the window's edges and bytes without glyphs.
TEST_F(Font, GlyphTextureTextEqualsListTextPixelForPixel)
{
    QFont arial("arial", 16, 0, 2, 0), courier("courier", 8, 1, 0, 0), big("arial", 40, 0, 0, 0);
    QFont *fonts[] = {&arial, &courier, &big};
    struct Case
    {
        int blend, r, g, b, a;
    };
    const Case cases[] = {{0, 255, 255, 255, 255}, {1, 250, 40, 10, 128}, {3, 30, 200, 90, 77}};
    const char *lines[] = {"Shader passes: 2", "#render calls: 80 {}|~", "g\tq\xe9y_@W", "Edge cut"};
    const int xs[] = {4, 30, 100, -7}, ys[] = {2, 40, 70, -5};
    QCanvas cv(win);
    cv.SetGLContext(ctx);
    for (QFont *f : fonts)
    {
        ASSERT_TRUE(f->Create());
        ASSERT_NE(f->GetGlyphTexture(), 0u) << f->GetFaceName() << "/" << f->GetSize();
        cv.SetFont(f);
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << f->GetFaceName() << "/" << f->GetSize() << " blend " << c.blend);
            cv.SetBlendMode(c.blend, nullptr);
            cv.SetColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT);
            Stripes(W, H);
            for (int i = 0; i < 4; i++)
                ListText(cv, *f, lines[i], xs[i], ys[i], H);
            const std::vector<uint8_t> want = Grab();
            glClear(GL_COLOR_BUFFER_BIT);
            Stripes(W, H);
            for (int i = 0; i < 4; i++)
                cv.Text(lines[i], xs[i], ys[i]);
            const std::vector<uint8_t> got = Grab();
            size_t differ = 0;
            for (size_t p = 0; p < want.size(); p++)
                differ += want[p] != got[p];
            EXPECT_EQ(differ, 0u);
        }
    }
    glDisable(GL_BLEND);
}

// Text drawn while the renderer has left other units textured, a texture generation and a
// texture matrix and coordinate on unit 0, culling on and a different active unit: the same
// pixels as on a clean state, and every one of those states is as it was afterwards.
TEST_F(Font, GlyphTextureTextIgnoresAndKeepsTheRenderersTextureState)
{
    if (!glActiveTextureARB)
        GTEST_SKIP() << "no multitexture";
    QFont f("arial", 16, 0, 2, 0);
    ASSERT_TRUE(f.Create());
    QCanvas cv(win);
    cv.SetGLContext(ctx);
    cv.SetFont(&f);
    cv.SetColor(255, 255, 0, 255);
    cv.Text("State kept", 10, 10);
    const std::vector<uint8_t> clean = Grab();

    // A grey texture on units 0 and 1 that would darken any fragment it touched.
    GLuint tex = 0;
    glGenTextures(1, &tex);
    const uint8_t grey[4 * 4] = {60, 60, 60, 255, 60, 60, 60, 255, 60, 60, 60, 255, 60, 60, 60, 255};
    glClear(GL_COLOR_BUFFER_BIT);
    for (int u = 1; u >= 0; u--)
    {
        glActiveTextureARB(GL_TEXTURE0_ARB + u);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glTexCoord4f(0.25f, 0.5f, 0.0f, 1.0f);
    glEnable(GL_TEXTURE_GEN_S);
    glMatrixMode(GL_TEXTURE);
    glScalef(3, 3, 1);
    glMatrixMode(GL_MODELVIEW);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glActiveTextureARB(GL_TEXTURE1_ARB);

    cv.Text("State kept", 10, 10);
    EXPECT_TRUE(Grab() == clean);

    GLint active = 0, bound = 0, env = 0, mode = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, tex);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, tex);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    EXPECT_EQ(env, GL_ADD);
    GLfloat m[16], tc[4];
    glGetFloatv(GL_TEXTURE_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 3.0f);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
    EXPECT_FLOAT_EQ(tc[0], 0.25f);
    EXPECT_FLOAT_EQ(tc[1], 0.5f);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);

    // Back to the fixture's clean state for the tests after this one.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (int u = 1; u >= 0; u--)
    {
        glActiveTextureARB(GL_TEXTURE0_ARB + u);
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDeleteTextures(1, &tex);
}

TEST_F(Font, TextureFontCoordinatesAndDrawing)
{
    std::string dir = TempDir();
    std::string base = WriteFont(dir, "tf", kGlyphs, 256, 256);
    DTextureFont tf(base.c_str());
    ASSERT_NE(tf.GetTexture(), nullptr);
    const DTextureGlyph *g = tf.GetGlyph('A');
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->s0, 0.0f);
    EXPECT_FLOAT_EQ(g->s1, 7.0f / 256);
    EXPECT_FLOAT_EQ(g->t0, 1.0f - 15.0f / 256);
    EXPECT_FLOAT_EQ(g->t1, 1.0f);
    EXPECT_EQ(tf.GetHeight(), 0); // the first glyph (space) has no box
    EXPECT_EQ(tf.GetColorValue(), 0xFFFFFFFFu);

    // Two glyphs; 127 and a byte above 127 are skipped without moving x.
    EXPECT_EQ(tf.Draw("A~", 10, 20), 10 + 8 + 6);
    EXPECT_EQ(tf.Draw("A\x7f\xc8~", 10, 20), 10 + 8 + 6);
    EXPECT_EQ(tf.Draw("A~", 10, 20, 1), 10 + 8);
    EXPECT_EQ(tf.Draw("", 10, 20, -1), 10);
    tf.SetSpacing(2);
    EXPECT_EQ(tf.Draw("AA", 0, 0), 8 + 2 + 8 + 2);
    tf.SetSpacing(0);

    // The glyph quad lands at x 40..48, GL y 50..66.
    glClear(GL_COLOR_BUFFER_BIT);
    tf.SetColor(255, 0, 0, 255);
    tf.Draw("A", 40, 50);
    std::vector<uint8_t> px = Grab();
    EXPECT_EQ(At(px, 43, H - 1 - 58), 0xFF0000u);
    EXPECT_EQ(At(px, 50, H - 1 - 58), 0u);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Upright: the glyph's top rows (red in the image) at the top of the quad.
    glClear(GL_COLOR_BUFFER_BIT);
    tf.SetColor(255, 255, 255, 255);
    tf.Draw("A", 40, 50);
    px = Grab();
    EXPECT_EQ(At(px, 43, H - 1 - 64), 0xFF0000u);
    EXPECT_EQ(At(px, 43, H - 1 - 52), 0xFFFFFFu);

    // Size 0 wraps it: height and ascent come from the texture font, no display lists.
    QFont qf(base.c_str(), 0, 0, 0, 0);
    ASSERT_TRUE(qf.Create());
    ASSERT_NE(qf.GetTextureFont(), nullptr);
    EXPECT_EQ(qf.GetListBase(), 0u);
    EXPECT_EQ(qf.GetHeight(), qf.GetTextureFont()->GetHeight());
    EXPECT_EQ(qf.GetWidth("A~"), 14);
}

TEST_F(Font, PaddedFontImageKeepsGlyphsOnTheirPixels)
{
    std::string dir = TempDir();
    std::string base = WriteFont(dir, "odd", kGlyphs, 200, 100);
    DTextureFont tf(base.c_str());
    ASSERT_NE(tf.GetTexture(), nullptr);
    EXPECT_EQ(tf.GetTexture()->GetWidth(), 256);
    EXPECT_EQ(tf.GetTexture()->GetHeight(), 128);
    const DTextureGlyph *g = tf.GetGlyph('~');
    ASSERT_NE(g, nullptr);
    EXPECT_FLOAT_EQ(g->s0, 8.0f / 256);
    EXPECT_FLOAT_EQ(g->s1, 13.0f / 256);
    EXPECT_FLOAT_EQ(g->t0, 1.0f - 15.0f / 128);
    EXPECT_FLOAT_EQ(g->t1, 1.0f);
}

TEST_F(Font, BadDescriptionsAndMissingImagesLeaveAFontThatDrawsNothing)
{
    std::string dir = TempDir();
    struct
    {
        const char *name, *dtf;
        bool image;
    } cases[] = {
        {"inverted", "general\n{\n  minchar=100\n  maxchar=50\n}\n", true},
        {"absurd", "general\n{\n  minchar=0\n  maxchar=2000000000\n}\n", true},
        {"negative", "general\n{\n  minchar=-2000000000\n  maxchar=10\n}\n", true},
        {"noimage", kGlyphs, false},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string base = WriteFont(dir, c.name, c.dtf, c.image ? 16 : 0, 16);
        CaptureStderr();
        DTextureFont tf;
        EXPECT_FALSE(tf.Load(base.c_str()));
        GetCapturedStderr();
        EXPECT_EQ(tf.GetTexture(), nullptr);
        EXPECT_EQ(tf.Draw("A~", 5, 5), 5);
        EXPECT_EQ(tf.GetHeight(), 0);
    }

    // A missing description reads as all zeros: one glyph (code 0) of size 0.
    std::string base = WriteFont(dir, "nodtf", "", 16, 16);
    std::remove((base + ".dtf").c_str());
    CaptureStderr();
    DTextureFont tf(base.c_str());
    GetCapturedStderr();
    EXPECT_EQ(tf.GetFirstChar(), 0);
    EXPECT_EQ(tf.GetLastChar(), 0);
    EXPECT_NE(tf.GetGlyph(0), nullptr);
    EXPECT_EQ(tf.Draw("A", 3, 3), 3);
}
