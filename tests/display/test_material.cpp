// Material textures (BMP colour keying, the red stand-in for a missing image) and the model's
// own paint, checked on real textures and pixels.
#include "drawing_window.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/texture.h"

#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

using testing::HasSubstr;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// A 24-bit BMP of 2 x 1 pixels with the given BGR triples.
std::string Bmp2x1(const uint8_t px0[3], const uint8_t px1[3])
{
    // 54 bytes are the 14-byte file header and the 40-byte info header; fields not set below stay
    // zero, which for the compression field means plain, uncompressed pixels.
    std::string b(54, '\0');
    // Stores v low byte first, as BMP requires, whatever the byte order of the machine: 62 becomes
    // 3E 00 00 00.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (char)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The 8 bytes after the headers are two 3-byte pixels and the two padding bytes appended at
    // the end.
    put32(2, 54 + 8);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 1);
    b[26] = 1;
    b[28] = 24;
    b.append((const char *)px0, 3);
    b.append((const char *)px1, 3);
    b.append(2, '\0'); // row padding to 4 bytes
    return b;
}

// A failed ASSERT returns from this helper only: the failure is recorded, but the calling test
// goes on.
void Write(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

std::vector<uint8_t> Texels(DTexture *t)
{
    t->Bind();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> px((size_t)w * h * 4);
    // No padding between rows, so OpenGL writes exactly the w * h * 4 bytes allocated; an
    // alignment of 8 would pad the 4-byte row of a one-pixel texture.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Runs each test with a temporary folder as the working directory, so that relative names such as
// "images/key.bmp" reach the files the test wrote.
class Material : public DrawingWindowTest
{
protected:
    void SetUp() override
    {
        DrawingWindowTest::SetUp();
        dir = TempDir();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Must be kept before the chdir below, as TearDown has no other way to find the old
        // folder.
        oldCwd = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        mkdir("images", 0755);
    }
    void TearDown() override
    {
        // The working directory belongs to the whole process, so the tests that follow would
        // inherit this one.
        if (chdir(oldCwd.c_str()) != 0)
            ADD_FAILURE() << "chdir back";
    }
    std::string dir, oldCwd;
};

} // namespace

TEST_F(Material, BmpMagentaBecomesTransparentAndMissingImagesAreRed)
{
    const uint8_t magenta[3] = {255, 0, 255}, green[3] = {0, 200, 0}, blue[3] = {200, 0, 0};
    Write("images/key.bmp", Bmp2x1(magenta, green));
    Write("images/plain.bmp", Bmp2x1(blue, green));

    DMaterial m;
    CaptureStderr();
    // The file on disk is key.bmp: the name as given does not open where case matters, its lower
    // case does, and the material's name checked below is the lower-case one without its folder.
    ASSERT_TRUE(m.AddTexture("images/Key.BMP", nullptr));
    ASSERT_TRUE(m.AddTexture("images/plain.bmp", nullptr));
    ASSERT_TRUE(m.AddTexture("images/none.tga", nullptr));
    std::string log = GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("Can't load material texture image 'images/none.tga' (for ?)"));
    EXPECT_STREQ(m.name.GetText(), "key.bmp");

    DTexture *key = m.GetTexture(0);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->GetTexID(), 0u);
    EXPECT_TRUE(key->HasAlpha());
    EXPECT_EQ(key->GetWrapS(), GL_REPEAT);
    std::vector<uint8_t> px = Texels(key);
    ASSERT_GE(px.size(), 8u);
    EXPECT_EQ(px[0] | px[1] | px[2] | px[3], 0); // the keyed pixel is all zeros
    // Bytes 4 to 7 are the second texel: its green is 5 and its alpha 7. A pixel that is not
    // magenta keeps its colour and is opaque.
    EXPECT_EQ(px[5], 200);
    EXPECT_EQ(px[7], 255);

    EXPECT_FALSE(m.GetTexture(1)->HasAlpha());

    DTexture *red = m.GetTexture(2);
    EXPECT_STREQ(red->GetName(), "none.tga");
    px = Texels(red);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px, (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Material, TextureNamedWithOtherCaseAndSeparatorsReadsTheFileWithAWarning)
{
    // Mods are made on Windows: the model names "images\WHEEL.BMP" for images/Wheel.bmp, which
    // neither the name as given nor its lower case opens here.
    const uint8_t blue[3] = {200, 0, 0}, green[3] = {0, 200, 0};
    Write("images/Wheel.bmp", Bmp2x1(blue, green));
    DMaterial m;
    CaptureStderr();
    ASSERT_TRUE(m.AddTexture("images\\WHEEL.BMP", nullptr));
    std::string log = GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("Material texture 'images\\WHEEL.BMP' names the file 'images/Wheel.bmp'"));
    EXPECT_THAT(log, testing::Not(HasSubstr("Can't load")));
    std::vector<uint8_t> px = Texels(m.GetTexture(0));
    ASSERT_EQ(px.size(), 8u); // the picture, not the one-pixel stub
    // Byte 2 is the blue of the first texel: the file's BGR triple {200, 0, 0} comes back as red
    // 0, green 0, blue 200.
    EXPECT_EQ(px[2], 200);
}

TEST_F(Material, GeodePaintDrawsTexturedBursts)
{
    DGeode geode("quad.kmf");
    DMaterial *mat = new DMaterial();
    CaptureStderr();
    mat->AddTexture("images/missing.tga", &geode); // red stand-in
    // Ends the capture and drops the expected message about the missing image.
    GetCapturedStderr();
    geode.AddMaterial(mat);

    DGeob *g = new DGeob(&geode);
    geode.AddGeob(g);
    const float quad[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    g->vertexCount = g->tvertCount = 4;
    g->vertices = (float *)malloc(sizeof quad);
    memcpy(g->vertices, quad, sizeof quad);
    g->tverts = (float *)calloc(8, 4);
    g->indexCount = 6;
    g->indices = (uint16_t *)malloc(12);
    const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    memcpy(g->indices, idx, sizeof idx);
    g->bursts = 1;
    g->burstStart[0] = 0;
    // Burst values count thirds of an index, so 18 stands for the 6 indices of the two triangles.
    g->burstCount[0] = 18;
    g->burstMaterial[0] = 0;
    g->burstVPP[0] = 3;

    // With both matrices at identity the vertices are already clip coordinates: the quad covers
    // the middle half of the window in each direction, so the centre is inside it and pixel (2, 2)
    // outside.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // White under GL_MODULATE leaves the texture's colour unchanged, so pure red can be expected.
    glColor4f(1, 1, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    geode.Paint();
    std::vector<uint8_t> px = Grab();
    EXPECT_EQ(At(px, W / 2, H / 2), 0xFF0000u);
    EXPECT_EQ(At(px, 2, 2), 0x000000u);
    // Paint has to leave the client arrays off and depth writes on, or later drawing in this
    // context would read stale arrays or miss its depth values.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);

    glDisable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
