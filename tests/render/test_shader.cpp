// The shader file loader, the keyword readers, shaders made from materials and the render
// queue. Maps name the renderer's cube maps so no texture has to be uploaded here.
#include "render/geode.h"
#include "render/material.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "support/testfs.h"

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The check is EXPECT, not ASSERT, because ASSERT returns without a value and so compiles only in
// functions returning void. A failure marks the test as failed, and the empty string is still
// returned.
std::string MakeTempDir()
{
    std::string d = testfs::MakeTempDir("lacquer_shader_");
    EXPECT_FALSE(d.empty());
    return d;
}

using testfs::WriteFile;

// A renderer registered for the special map names, a temp directory and a queue.
class ShaderFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The directory and the renderer must both be in place before a test calls Load: the file
        // is written below dir, and names such as $cubemap0 resolve only through the registered
        // renderer.
        dir = MakeTempDir();
        DSetRenderer(&renderer);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed; otherwise the next test would find a dangling renderer.
        DSetRenderer(nullptr);
        // With an error code remove_all reports failure through ec instead of throwing, so a
        // directory that can't be removed shows up as a test failure with its reason.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        if (ec)
            ADD_FAILURE() << "can't remove " << dir << ": " << ec.message();
    }
    // Loads a file holding one group "shader_T" with the given body; returns the messages.
    std::string Load(const std::string &body)
    {
        // The body is placed straight before the closing brace, so it must end in a newline.
        // Stderr is captured inside Load, and googletest allows one stderr capture at a time, so a
        // test must not call Load while it has a capture of its own open.
        std::string path = dir + "/edit.shd";
        WriteFile(path, "shader_T\n{\n" + body + "}\n");
        CaptureStderr();
        queue.LoadShaders(path.c_str());
        return GetCapturedStderr();
    }
    // The count is checked with EXPECT, so a wrong count doesn't stop the test and GetShader(0) is
    // still called; a test that can't go on without the shader has to assert on the pointer
    // itself.
    DShader *Only()
    {
        EXPECT_EQ(queue.GetShaderCount(), 1);
        return queue.GetShader(0);
    }

    std::string dir;
    DRenderer renderer;
    // Members are destroyed in reverse order, so the queue goes before the renderer. Keep it
    // declared after the renderer, because the layers of its shaders point to the renderer's cube
    // maps.
    DShaderRender queue;
};

// The smallest body that gives one layer: a layer counts because it has a map, and every other
// value is left to its default.
const char *kLayer0 = "layer0\n{\nmap=$cubemap0\n}\n";

TEST_F(ShaderFileTest, DefaultsOfAOneLayerShader)
{
    std::string log = Load(kLayer0);
    DShader *s = Only();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->layerCount, 1);
    // The whole flag word is compared, here and for the layer below, so a new flag that is on by
    // default fails this test. The layer has no DSL_BLEND because only layers after the first get
    // blending without asking for it.
    EXPECT_EQ(s->flags, (uint32_t)(DSHADER_CULL_BACK | DSHADER_FOG));
    const DShaderLayer &l = s->layer[0];
    EXPECT_EQ(l.flags, (uint32_t)(DSL_MIPMAP | DSL_DEPTH_WRITE));
    EXPECT_EQ(l.blendSrc, (GLenum)GL_ONE);
    EXPECT_EQ(l.blendDst, (GLenum)GL_ZERO);
    EXPECT_EQ(l.depthFunc, (GLenum)GL_LEQUAL);
    EXPECT_EQ(l.alphaFunc, (GLenum)GL_ALWAYS);
    EXPECT_EQ(l.alphaRef, 0.0f);
    EXPECT_EQ(l.texEnv, (GLenum)GL_MODULATE);
    EXPECT_EQ(l.magFilter, (GLenum)GL_LINEAR);
    EXPECT_EQ(l.minFilter, (GLenum)GL_LINEAR_MIPMAP_LINEAR);
    for (int k = 0; k < 4; k++)
    {
        EXPECT_EQ(l.texScale[k], 1.0f);
        EXPECT_EQ(l.texGen[k], 0u);
    }
    EXPECT_EQ(l.specular[3], 1.0f);
    EXPECT_EQ(l.ambient[0], 0.2f);
    EXPECT_EQ(l.diffuse[0], 0.8f);
    // The same pointer is expected, not an equal texture: a special map name refers to the
    // renderer's own cube map.
    EXPECT_EQ(l.texture, (DTexture *)renderer.GetCubeMap(0));
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
}

// One snippet of layer keys, what it must give and the message it must (or must not) print.
struct Case
{
    const char *name;
    // Text between the braces of group shader_T. Keys of the shader itself, such as cull or fog,
    // stand outside the layer blocks, and the text must end in a newline because the closing brace
    // follows directly.
    const char *body;
    std::function<void(const DShader &)> check;
    const char *warning; // expected substring; "" = no warning at all
};

// Each row is written to a file of its own, loaded into a fresh queue and checked both by its
// values and by its messages. Rows with an unreadable word expect a usable fallback together with
// a warning; the shader is still added. Where the fallback equals what a correct word would give,
// as with blendfunc=ONE zero, the warning is what proves that the word was refused.
TEST_F(ShaderFileTest, SnippetTable)
{
    const Case cases[] = {
        {"mipmap off gives nearest minification", "layer0\n{\nmap=$cubemap0\nmipmap=0\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].flags & DSL_MIPMAP, 0u);
             // The minification default depends on the mipmap switch: GL_LINEAR_MIPMAP_LINEAR with
             // it, GL_NEAREST without. OpenGL treats a texture lacking its smaller levels as
             // incomplete under a mipmap filter, so the two must change together.
             EXPECT_EQ(s.layer[0].minFilter, (GLenum)GL_NEAREST);
         },
         ""},
        {"filter words", "layer0\n{\nmap=$cubemap0\nmag_filter=nearest\nmin_filter=nearest_mipmap_linear\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].magFilter, (GLenum)GL_NEAREST);
             EXPECT_EQ(s.layer[0].minFilter, (GLenum)GL_NEAREST_MIPMAP_LINEAR);
         },
         ""},
        {"unknown filter word reads as the default", "layer0\n{\nmap=$cubemap0\nmag_filter=cubic\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layer[0].magFilter, (GLenum)GL_LINEAR); },
         "layer0.mag_filter=cubic: unknown word 'cubic' (nearest, linear); read as linear"},
        {"blend shorthand filter", "layer0\n{\nmap=$cubemap0\nblendfunc=filter\n}\n",
         [](const DShader &s) {
             EXPECT_TRUE(s.layer[0].flags & DSL_BLEND);
             // These factors give source * 0 + destination * source, a multiplication: a texel of
             // 0.5 over a framebuffer value of 0.8 leaves 0.4.
             EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_ZERO);
             EXPECT_EQ(s.layer[0].blendDst, (GLenum)GL_SRC_COLOR);
         },
         ""},
        {"blend shorthand add, blank after =", "layer0\n{\nmap=$cubemap0\nblendfunc= add\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_ONE);
             EXPECT_EQ(s.layer[0].blendDst, (GLenum)GL_ONE);
         },
         ""},
        {"blend shorthand blend", "layer0\n{\nmap=$cubemap0\nblendfunc=blend\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_SRC_ALPHA);
             EXPECT_EQ(s.layer[0].blendDst, (GLenum)GL_ONE_MINUS_SRC_ALPHA);
         },
         ""},
        {"two factor words", "layer0\n{\nmap=$cubemap0\nblendfunc=one_minus_dst_color src_alpha_saturate\n}\n",
         [](const DShader &s) {
             // The first word is the source factor and the second the destination factor.
             EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_ONE_MINUS_DST_COLOR);
             EXPECT_EQ(s.layer[0].blendDst, (GLenum)GL_SRC_ALPHA_SATURATE);
         },
         ""},
        {"one factor word reads as the default", "layer0\n{\nmap=$cubemap0\nblendfunc=dst_color\n}\n",
         [](const DShader &s) {
             // A lone factor word is neither a shorthand nor a pair, so nothing of it is kept:
             // blending stays off and the factors are the defaults one and zero, not dst_color
             // with a made-up partner.
             EXPECT_FALSE(s.layer[0].flags & DSL_BLEND);
             EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_ONE);
             EXPECT_EQ(s.layer[0].blendDst, (GLenum)GL_ZERO);
         },
         "layer0.blendfunc=dst_color: unknown blend 'dst_color'"},
        {"empty blend value on layer 1 blends as blend",
         "layer0\n{\nmap=$cubemap0\n}\nlayer1\n{\nmap=$cubemap0\nblendfunc=\n}\n",
         [](const DShader &s) {
             // A key without a value falls back to what the layer would get without the key. For
             // layer 1 that is alpha blending, while the unreadable value on layer 0 above leaves
             // blending off.
             EXPECT_TRUE(s.layer[1].flags & DSL_BLEND);
             EXPECT_EQ(s.layer[1].blendSrc, (GLenum)GL_SRC_ALPHA);
         },
         "layer1.blendfunc=: no value; read as blend"},
        {"unknown factor word", "layer0\n{\nmap=$cubemap0\nblendfunc=ONE zero\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layer[0].blendSrc, (GLenum)GL_ONE); },
         "unknown blend factor 'ONE' (words are lower case)"},
        {"implicit blend on layer 1", "layer0\n{\nmap=$cubemap0\n}\nlayer1\n{\nmap=$cubemap1\n}\n",
         [](const DShader &s) {
             // ASSERT returns from this lambda only, so a wrong layer count skips the checks below
             // but the table goes on with its next row.
             ASSERT_EQ(s.layerCount, 2);
             EXPECT_FALSE(s.layer[0].flags & DSL_BLEND);
             EXPECT_TRUE(s.layer[1].flags & DSL_BLEND);
             EXPECT_EQ(s.layer[1].blendSrc, (GLenum)GL_SRC_ALPHA);
             EXPECT_EQ(s.layer[1].blendDst, (GLenum)GL_ONE_MINUS_SRC_ALPHA);
         },
         "/t has no blendfunc for layer 1; implicitly added"},
        {"alpha greater 128", "layer0\n{\nmap=$cubemap0\nalphafunc=greater 128\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].alphaFunc, (GLenum)GL_GREATER);
             // The file gives the reference as 0..255 and the layer stores it as 0..1: 128 becomes
             // 128 / 255, about 0.502. A value above the range is cut first, so 300 reads as 255
             // and gives 1.0.
             EXPECT_FLOAT_EQ(s.layer[0].alphaRef, 128.0f / 255.0f);
         },
         ""},
        {"alpha reference 300 reads as 255 with a warning", "layer0\n{\nmap=$cubemap0\nalphafunc=greater 300\n}\n",
         [](const DShader &s) { EXPECT_FLOAT_EQ(s.layer[0].alphaRef, 1.0f); },
         "'300' is out of range 0..255; read as 255"},
        {"alpha always reads no reference", "layer0\n{\nmap=$cubemap0\nalphafunc=always\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layer[0].alphaFunc, (GLenum)GL_ALWAYS); }, ""},
        {"alpha without reference reads as the default", "layer0\n{\nmap=$cubemap0\nalphafunc=less\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layer[0].alphaFunc, (GLenum)GL_ALWAYS); },
         "no reference value (0..255) after less; read as always"},
        {"later layers inherit the alpha test",
         "layer0\n{\nmap=$cubemap0\nalphafunc=gequal 51\n}\nlayer1\n{\nmap=$cubemap0\nblendfunc=add\n}\n",
         [](const DShader &s) {
             // Layer 1 names no alphafunc and takes both function and reference from layer 0; 51 /
             // 255 is 0.2. Its blendfunc=add is there because a missing one would print the
             // implicit blend warning, and this row expects none.
             EXPECT_EQ(s.layer[1].alphaFunc, (GLenum)GL_GEQUAL);
             EXPECT_FLOAT_EQ(s.layer[1].alphaRef, 0.2f);
         },
         ""},
        {"depth none turns the depth test off", "layer0\n{\nmap=$cubemap0\ndepthfunc=none\ndepthwrite=0\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].depthFunc, (GLenum)GL_ALWAYS);
             // The flag is needed besides GL_ALWAYS because the two differ in OpenGL: a test that
             // always passes can still write depth, while a disabled test leaves the depth buffer
             // untouched.
             EXPECT_TRUE(s.layer[0].flags & DSL_DEPTH_TEST_OFF);
             EXPECT_FALSE(s.layer[0].flags & DSL_DEPTH_WRITE);
         },
         ""},
        {"unknown depth word", "layer0\n{\nmap=$cubemap0\ndepthfunc=sometimes\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].depthFunc, (GLenum)GL_LEQUAL);
             EXPECT_FALSE(s.layer[0].flags & DSL_DEPTH_TEST_OFF);
         },
         "layer0.depthfunc=sometimes: unknown word 'sometimes'"},
        {"uniform scale with q", "layer0\n{\nmap=$cubemap0\ntexscale=2\ntexscale_q=3\ntexscale_s=5\n}\n",
         [](const DShader &s) {
             // texscale=2 fills s, t and r, and texscale_q sets the fourth value by itself. The 5
             // of texscale_s is dropped with a warning even though it comes later in the file, so
             // the result is 2, 2, 2, 3.
             EXPECT_EQ(s.layer[0].texScale[0], 2.0f);
             EXPECT_EQ(s.layer[0].texScale[1], 2.0f);
             EXPECT_EQ(s.layer[0].texScale[2], 2.0f);
             EXPECT_EQ(s.layer[0].texScale[3], 3.0f);
         },
         "layer0.texscale_s is not read: texscale sets s, t and r"},
        {"specular with three numbers, emission with commas",
         "layer0\n{\nmap=$cubemap0\nspecular=0.5 0.25 1\nemission=1,0.5,0,0.75\nshininess=2*8\n}\n",
         [](const DShader &s) {
             const DShaderLayer &l = s.layer[0];
             EXPECT_EQ(l.specular[0], 0.5f);
             EXPECT_EQ(l.specular[1], 0.25f);
             EXPECT_EQ(l.specular[2], 1.0f);
             // A missing number reads as 0 and doesn't keep the default, which is 1 for this
             // component.
             EXPECT_EQ(l.specular[3], 0.0f);
             EXPECT_EQ(l.emission[1], 0.5f);
             EXPECT_EQ(l.emission[3], 0.75f);
             // The value is worked out as an expression: 2*8 gives 16, not 2.
             EXPECT_EQ(l.shininess, 16);
         },
         "layer0.specular=0.5 0.25 1: 3 numbers where 4 are read; the missing ones read as 0"},
        {"texgen words", "layer0\n{\nmap=$cubemap1\ntexgen_s=reflection_map\ntexgen_t=sphere_map\ntexgen_r=eye_linear\ntexgen_q=bogus\n}\n",
         [](const DShader &s) {
             const DShaderLayer &l = s.layer[0];
             EXPECT_EQ(l.texGen[0], (GLenum)GL_REFLECTION_MAP);
             EXPECT_EQ(l.texGen[1], (GLenum)GL_SPHERE_MAP);
             EXPECT_EQ(l.texGen[2], (GLenum)GL_EYE_LINEAR);
             // An unknown word gives 0, the same as a coordinate without a texgen key, and doesn't
             // disturb the three coordinates read before it.
             EXPECT_EQ(l.texGen[3], 0u);
         },
         "layer0.texgen_q=bogus: unknown word 'bogus'"},
        {"combiner line", "layer0\n{\nmap=$cubemap0\ntexenv=combiner interpolate texture1 one_minus_src_color previous src_alpha primarycolor\n}\n",
         [](const DShader &s) {
             // After the mode the words are read in pairs of source and operand: interpolate, then
             // texture1 with one_minus_src_color, previous with src_alpha, and primarycolor, whose
             // operand is left out.
             const DShaderLayer &l = s.layer[0];
             EXPECT_EQ(l.texEnv, (GLenum)GL_COMBINE_ARB);
             EXPECT_EQ(l.combineRGB, (GLenum)GL_INTERPOLATE_ARB);
             EXPECT_EQ(l.combineSrc[0], (GLenum)GL_TEXTURE1_ARB);
             EXPECT_EQ(l.combineOp[0], (GLenum)GL_ONE_MINUS_SRC_COLOR);
             EXPECT_EQ(l.combineSrc[1], (GLenum)GL_PREVIOUS_ARB);
             EXPECT_EQ(l.combineOp[1], (GLenum)GL_SRC_ALPHA);
             EXPECT_EQ(l.combineSrc[2], (GLenum)GL_PRIMARY_COLOR_ARB);
             EXPECT_EQ(l.combineOp[2], (GLenum)GL_SRC_COLOR); // missing word: unchanged
         },
         ""},
        {"combiner without arguments", "layer0\n{\nmap=$cubemap0\ntexenv=combiner\n}\n",
         [](const DShader &s) {
             EXPECT_EQ(s.layer[0].texEnv, (GLenum)GL_MODULATE);
             EXPECT_EQ(s.layer[0].combineSrc[0], (GLenum)GL_TEXTURE0_ARB);
         },
         "layer0.texenv=combiner: the combiner needs its mode"},
        {"a combine mode is no texenv word", "layer0\n{\nmap=$cubemap0\ntexenv=add_signed\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layer[0].texEnv, (GLenum)GL_MODULATE); },
         "unknown texture environment 'add_signed'"},
        {"a combiner word out of its place changes nothing",
         "layer0\n{\nmap=$cubemap0\ntexenv=combiner add texture1 texture2\n}\n",
         [](const DShader &s) {
             // The mode add and the source texture1 are valid, but texture2 stands where an
             // operand belongs. The line is taken whole or not at all, so the words already read
             // must not reach the layer and all three fields keep their defaults.
             EXPECT_EQ(s.layer[0].texEnv, (GLenum)GL_MODULATE);
             EXPECT_EQ(s.layer[0].combineRGB, (GLenum)GL_MODULATE);
             EXPECT_EQ(s.layer[0].combineSrc[0], (GLenum)GL_TEXTURE0_ARB);
         },
         "unknown combine operand 'texture2'"},
        {"cull front, fog off, sky on", "cull=front\nfog=0\nsky=1\nlayer0\n{\nmap=$cubemap0\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.flags, (uint32_t)(DSHADER_CULL_FRONT | DSHADER_SKY)); }, ""},
        {"cull none", "cull=none\nlayer0\n{\nmap=$cubemap0\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.flags & 3u, 0u); }, ""},
        {"unknown cull word means back", "cull=both\nlayer0\n{\nmap=$cubemap0\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.flags & 3u, (uint32_t)DSHADER_CULL_BACK); },
         "/t: cull=both: unknown word 'both'"},
        {"layer list ends at the first missing map",
         "layer0\n{\nmap=$cubemap0\n}\nlayer2\n{\nmap=$cubemap0\nblendfunc=add\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layerCount, 1); }, "/t: layer2 is never read (layer1 has no map)"},
        {"unknown keys, with a hint for a typo", "colour=red\nlayer0\n{\nmap=$cubemap0\nblendfnuc=add\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layerCount, 1); }, "/t: unknown key 'blendfnuc' (did you mean 'blendfunc'?)"},
        {"no map on layer 0", "layer0\n{\nblendfunc=add\n}\n",
         [](const DShader &s) { EXPECT_EQ(s.layerCount, 0); }, "/t: no layers defined (need map)"},
    };
    int n = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new queue for each row keeps the count at 1 and makes GetShader(0) the shader of this
        // row; a shared one would collect the shaders of earlier rows.
        DShaderRender q;
        std::string path = dir + "/case" + std::to_string(n++) + ".shd";
        WriteFile(path, std::string("shader_T\n{\n") + c.body + "}\n");
        CaptureStderr();
        q.LoadShaders(path.c_str());
        std::string log = GetCapturedStderr();
        // This ASSERT sits in the test body and ends the whole table, because the next line
        // dereferences the shader. A shader without any layer still counts, as the row without a
        // map needs.
        ASSERT_EQ(q.GetShaderCount(), 1);
        c.check(*q.GetShader(0));
        // An empty string can't be searched for, since find would succeed on any log; it stands
        // for the opposite check, that the word Warning doesn't occur.
        if (c.warning[0])
            EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    }
}

// Nine complete layers, numbered 0 to 8, show that the limit ends the list and not a missing map.
// Reading layer8 as well would go past the layers a shader holds.
TEST_F(ShaderFileTest, NinthLayerIsNeverRead)
{
    std::string body;
    for (int i = 0; i < 9; i++)
        body += "layer" + std::to_string(i) + "\n{\nmap=$cubemap0\nblendfunc=add\n}\n";
    Load(body);
    EXPECT_EQ(Only()->layerCount, DSHADER_MAX_LAYERS);
}

TEST_F(ShaderFileTest, UnresolvedSpecialMapWithoutRenderer)
{
    DSetRenderer(nullptr);
    std::string log = Load("layer0\n{\nmap=$trackenvmap\n}\n");
    DShader *s = Only();
    // The layer counts because its map is named, even though the name resolves to nothing. Code
    // that walks the layers can therefore meet a null texture.
    EXPECT_EQ(s->layerCount, 1);
    EXPECT_EQ(s->layer[0].texture, nullptr);
    EXPECT_NE(log.find("DShaderLoader: could not resolve $trackenvmap (for " + std::string(s->GetName()) + ")"), std::string::npos) << log;
}

// The name is the directory of the path as passed in, then the group name without shader_ in lower
// case. The test changes into the temp directory so that the path stays the short models/edit.shd;
// groups without the prefix, here other, are skipped.
TEST_F(ShaderFileTest, NamesCarryTheFileDirectoryInLowerCase)
{
    std::string models = dir + "/models";
    ASSERT_TRUE(testfs::MakeDir(models));
    WriteFile(models + "/edit.shd", "other\n{\nx=1\n}\nshader_Chrome\n{\nlayer0\n{\nmap=$tracksunmap\n}\n}\n"
                                    "shader_B\n{\n}\nshader_Glass\n{\n}\n");

    std::string cwd = std::filesystem::current_path().string();
    ASSERT_TRUE(testfs::ChangeDir(dir));
    CaptureStderr();
    queue.LoadShaders("models/edit.shd");
    ASSERT_TRUE(testfs::ChangeDir(models));
    DShaderRender bare;
    // The same file loaded by its bare name has no directory to put in front, so the shader is
    // chrome and not models/chrome.
    bare.LoadShaders("edit.shd");
    GetCapturedStderr();
    // The working directory belongs to the whole process, so later tests would inherit it, and
    // some systems refuse to remove a directory that is still current, which TearDown would
    // report.
    ASSERT_TRUE(testfs::ChangeDir(cwd));

    ASSERT_EQ(queue.GetShaderCount(), 3);
    EXPECT_STREQ(queue.GetShader(0)->GetName(), "models/chrome");
    EXPECT_STREQ(queue.GetShader(1)->GetName(), "models/b");
    EXPECT_STREQ(queue.GetShader(2)->GetName(), "models/glass");
    EXPECT_EQ(queue.GetShader(0)->layer[0].texture, (DTexture *)renderer.GetCubeMap(1));
    EXPECT_EQ(queue.FindShader("models/chrome"), queue.GetShader(0));
    // Only loading lowers the case. The lookup compares as given, so a caller must pass the
    // lower-case name even though the file says shader_Chrome.
    EXPECT_EQ(queue.FindShader("models/Chrome"), nullptr);
    ASSERT_EQ(bare.GetShaderCount(), 3);
    EXPECT_STREQ(bare.GetShader(0)->GetName(), "chrome");
}

TEST_F(ShaderFileTest, MissingFileAddsNothing)
{
    CaptureStderr();
    // A missing file still returns true, so the result can't be used to tell whether any shader
    // was loaded; the count can.
    EXPECT_TRUE(queue.LoadShaders((dir + "/nothing.shd").c_str()));
    GetCapturedStderr();
    EXPECT_EQ(queue.GetShaderCount(), 0);
}

TEST(DShaderLoader, ParseRefusesOtherGroups)
{
    QInfo info("/nonexistent/file.shd");
    DShader s;
    CaptureStderr();
    EXPECT_FALSE(DShaderLoader::Parse(&info, "material_x", &s, "models/"));
    std::string log = GetCapturedStderr();
    EXPECT_NE(log.find("DShaderLoader:Parse(); shader path doesn't start with 'shader_'; shader models/material_x "
                       "ignored"),
              std::string::npos)
        << log;
}

// What the loader finds, as a sink receives it.
struct Finding
{
    // Held as strings, so a finding stays valid after Report returns, whatever happens to the
    // pointers it was given.
    std::string file;
    int line;
    DDiagnosticSeverity severity;
    std::string text;
};
struct Findings : DShaderDiagnostics
{
    void Report(const char *file, int line, DDiagnosticSeverity severity, const char *text) override
    {
        all.push_back({file, line, severity, text});
    }
    std::vector<Finding> all;
};

// The sink gets every finding with the file and the line of its entry, including what the picture
// reader says about a map that does not read, and nothing of it reaches the log; without a sink
// the log gets them with the place in front when a file is named.
TEST(DShaderLoader, FindingsGoToTheSinkWithTheirLines)
{
    const std::string text = "shader_a\n{\n  layer0\n  {\n    map=missing.tga\n    depthwrite=maybe\n  }\n"
                             "  layer1\n  {\n    map=$cubemap0\n  }\n  colour=red\n}\n";
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    Findings sink;
    DShaderParseOptions options;
    // No texture is made, yet checkMaps still has the picture file tried, which is where the
    // finding for missing.tga comes from.
    options.loadTextures = false;
    options.checkMaps = true;
    options.file = "models/edit.shd";
    options.diagnostics = &sink;
    DShader s;
    CaptureStderr();
    ASSERT_TRUE(DShaderLoader::Parse(&info, "shader_a", &s, "models/", options));
    EXPECT_EQ(GetCapturedStderr(), "");
    // The unreadable switch leaves the default, depth writes on.
    EXPECT_TRUE(s.layer[0].flags & DSL_DEPTH_WRITE);
    struct
    {
        int line;
        const char *text;
    } want[] = {
        {5, "Can't load map 'models/missing.tga'"},
        {6, "Shader models/a: layer0.depthwrite=maybe: 'maybe' is not a switch"},
        {8, "DShaderLoader: models/a has no blendfunc for layer 1; implicitly added"},
        {12, "Shader models/a: unknown key 'colour'"},
    };
    // Must stop the test on a mismatch, because the loop indexes want by the number of findings
    // received.
    ASSERT_EQ(sink.all.size(), std::size(want));
    for (size_t i = 0; i < sink.all.size(); i++)
    {
        const Finding &f = sink.all[i];
        EXPECT_EQ(f.file, "models/edit.shd");
        EXPECT_EQ(f.line, want[i].line) << f.text;
        EXPECT_EQ(f.severity, DDIAG_WARNING) << f.text;
        // A match at position 0 means the text starts with the expected words; what follows them,
        // such as a hint or a reason, is left open.
        EXPECT_EQ(f.text.rfind(want[i].text, 0), 0u) << f.text;
    }

    // Without a sink: the log, placed when the file is named.
    for (const char *file : {"models/edit.shd", (const char *)nullptr})
    {
        DShaderParseOptions logged;
        logged.loadTextures = false;
        logged.file = file;
        DShader again;
        CaptureStderr();
        DShaderLoader::Parse(&info, "shader_a", &again, "models/", logged);
        std::string log = GetCapturedStderr();
        // With a file the log line reads "Warning: models/edit.shd:6: Shader models/a: ...";
        // without one the text follows "Warning: " directly.
        std::string place = file ? std::string(file) + ":6: " : "";
        EXPECT_NE(log.find("Warning: " + place + "Shader models/a: layer0.depthwrite=maybe"), std::string::npos)
            << log;
    }
}

// ---- Shaders from materials and the render queue ----

// A model of n geobs; geob i uses material matOf[i] (index into materials given).
struct Model
{
    DGeode geode{"car.kmf"};

    DMaterial *AddMaterial(bool textured, bool transparent = false)
    {
        DMaterial *m = new DMaterial;
        if (textured)
        {
            DTexture *t = new DTexture;
            t->SetName("paint.tga");
            m->textures[0] = t;
            m->texOwned[0] = true;
            m->texCount = 1;
        }
        if (transparent)
            m->flags |= DMF_TRANSPARENT;
        // A fraction on purpose: the layer holds a whole number, and 12.7 must be cut to 12 where
        // rounding would give 13.
        m->shininess = 12.7f;
        m->diffuse[3] = 0.5f;
        geode.AddMaterial(m);
        return m;
    }
    void AddGeob(int material)
    {
        DGeob *g = new DGeob(&geode);
        // The index isn't checked here, so a test can add a geob whose material doesn't exist.
        g->materialIndex = material;
        geode.AddGeob(g);
    }
};

TEST(DShader, CreateFromMaterial)
{
    Model m;
    DMaterial *opaque = m.AddMaterial(true);
    DMaterial *glass = m.AddMaterial(true, true);
    DMaterial *bare = m.AddMaterial(false);

    DShader a;
    ASSERT_TRUE(a.CreateFromMaterial(opaque));
    EXPECT_STREQ(a.GetName(), "paint.tga");
    EXPECT_EQ(a.layerCount, 1);
    EXPECT_EQ(a.layer[0].texture, opaque->textures[0]);
    EXPECT_EQ(a.layer[0].flags & (DSL_BLEND | DSL_DEPTH_WRITE), (uint32_t)DSL_DEPTH_WRITE);
    EXPECT_EQ(a.layer[0].texEnv, (GLenum)GL_MODULATE);
    EXPECT_EQ(a.layer[0].shininess, 12);
    EXPECT_EQ(a.layer[0].diffuse[3], 0.5f);
    // Unlike a layer read from a file, which defaults to GL_LINEAR_MIPMAP_LINEAR, a layer made
    // from a material gets the filter that goes with mipmaps off.
    EXPECT_EQ(a.layer[0].minFilter, (GLenum)GL_NEAREST);

    DShader b;
    b.CreateFromMaterial(glass);
    // A transparent material turns blending on and depth writes off together: if it wrote depth,
    // surfaces behind it that are drawn later would fail the depth test and be missing.
    EXPECT_EQ(b.layer[0].flags & (DSL_BLEND | DSL_DEPTH_WRITE), (uint32_t)DSL_BLEND);
    EXPECT_EQ(b.layer[0].blendSrc, (GLenum)GL_SRC_ALPHA);
    EXPECT_EQ(b.layer[0].blendDst, (GLenum)GL_ONE_MINUS_SRC_ALPHA);

    DShader c;
    CaptureStderr();
    EXPECT_FALSE(c.CreateFromMaterial(bare));
    EXPECT_NE(GetCapturedStderr().find("DShader:CreateFromMaterial(); need a texture"), std::string::npos);
    EXPECT_EQ(c.layerCount, 0);
}

TEST(DShaderRender, AddGeodeSharesMaterialShadersAndSkipsUnusableGeobs)
{
    Model m;
    m.AddMaterial(true);  // 0
    m.AddMaterial(false); // 1: no texture
    DMaterial *linked = m.AddMaterial(false); // 2: no texture but a linked shader
    DShader *listed = new DShader;
    listed->name = "car/linked";
    linked->shader = listed;

    m.AddGeob(0);
    m.AddGeob(1); // no texture: left out
    m.AddGeob(0); // shares the shader the first geob made
    m.AddGeob(7); // no such material: left out
    m.AddGeob(2);

    DShaderRender q;
    // The linked shader is in the list before the geode is added, so the count of 1 at the end is
    // this shader alone.
    q.Add(listed);
    CaptureStderr();
    q.Add(&m.geode);
    std::string log = GetCapturedStderr();

    // Five geobs give three items. Geobs 1 and 3 leave no gap, so an item's index isn't its geob's
    // index: items 0, 1 and 2 stand for geobs 0, 2 and 4.
    ASSERT_EQ(q.GetItemCount(), 3);
    EXPECT_EQ(q.GetItem(0)->geob, m.geode.GetGeob(0));
    EXPECT_EQ(q.GetItem(0)->flags, (uint32_t)DRI_OWNS_SHADER);
    EXPECT_EQ(q.GetItem(1)->geob, m.geode.GetGeob(2));
    EXPECT_EQ(q.GetItem(1)->shader, q.GetItem(0)->shader);
    // Just the item that made the shader carries DRI_OWNS_SHADER. If the item sharing it had the
    // flag too, the shader would have two owners.
    EXPECT_EQ(q.GetItem(1)->flags, 0u);
    EXPECT_EQ(q.GetItem(2)->shader, listed);
    // The made shader is stored in the material, so a later geob with the same material finds it
    // there instead of making another.
    EXPECT_EQ(m.geode.GetMaterial(0)->shader, q.GetItem(0)->shader);
    EXPECT_NE(log.find("No texture for geob 1 (geode car.kmf)"), std::string::npos) << log;
    EXPECT_NE(log.find("No material for geob 3 (geode "), std::string::npos) << log;
    EXPECT_EQ(q.GetShaderCount(), 1); // made shaders belong to their items, not to the list
}

TEST(DShaderRender, ListsOverflowWithOneWarning)
{
    std::vector<Model *> models;
    DShaderRender q;
    CaptureStderr();
    int geobs = 0;
    // Adds full geodes until more geobs were offered than the queue holds, so at least the last
    // geode meets the limit.
    while (geobs <= DShaderRender::MAX_ITEMS)
    {
        Model *m = new Model;
        m->AddMaterial(true);
        for (int i = 0; i < DGeode::MAX_GEOBS; i++, geobs++)
            m->AddGeob(0);
        q.Add(&m->geode);
        models.push_back(m);
    }
    for (int i = 0; i <= DShaderRender::MAX_SHADERS; i++)
    {
        DShader *s = new DShader;
        q.Add(s);
        if (i == DShaderRender::MAX_SHADERS)
            delete s; // refused: still the caller's
    }
    std::string log = GetCapturedStderr();
    EXPECT_EQ(q.GetItemCount(), DShaderRender::MAX_ITEMS);
    // The full item list doesn't keep shaders out, and the shaders made for the items take no
    // place here: the two limits are counted separately.
    EXPECT_EQ(q.GetShaderCount(), DShaderRender::MAX_SHADERS);
    // One warning per call that found the list full: the geode that crossed the limit and the
    // one after it (which found it full at once), and the 10001st shader.
    size_t pos = 0;
    int geodeWarnings = 0;
    while ((pos = log.find("DShaderRender:Add(geode) overflow", pos)) != std::string::npos)
    {
        geodeWarnings++;
        // Steps past the start of this match; without it find would return the same position
        // forever.
        pos++;
    }
    // The division gives the geodes that fit whole, and each one beyond them warns once, however
    // many of its geobs are turned away. With room for 10 items and 4 geobs per geode, the loop
    // would add 3 geodes, 2 would fit, and 3 - 2 = 1 warning would be due.
    EXPECT_EQ(geodeWarnings, (int)models.size() - DShaderRender::MAX_ITEMS / DGeode::MAX_GEOBS);
    EXPECT_NE(log.find("DShaderRender:Add(shader) overflow"), std::string::npos);

    for (Model *m : models)
        delete m;
}

} // namespace
