// Writing shaders back into their file: every key through a change, the bytes that must not
// move, and layer groups added, removed and reordered.
#include "render/keywords.h"
#include "render/shaderwriter.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The expected lines in the cases below are tied to this text. Layer 0 spells out mipmap,
// alphafunc and texscale while layer 1 leaves them out, so both replacing a key and adding one get
// exercised. There is no fog key either, yet clearing the fog flag must yield a line, so fog
// counts as on when absent.
const char SAMPLE[] = "shader_car\n"
                      "{\n"
                      "  cull=back\n"
                      "  layer0\n"
                      "  {\n"
                      "    map=paint.tga\n"
                      "    mipmap=0\n"
                      "    alphafunc=greater 8\n"
                      "    texscale=2\n"
                      "  }\n"
                      "  layer1\n"
                      "  {\n"
                      "    map=dirt.tga\n"
                      "    blendfunc=blend\n"
                      "  }\n"
                      "}\n";

// Splits at the newline only: a carriage return stays part of its line, and a final newline yields
// no extra empty entry.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// The lines of b that are not part of the longest common line sequence of a and b.
std::vector<std::string> Changed(const std::string &a, const std::string &b)
{
    std::vector<std::string> la = Lines(a), lb = Lines(b);
    size_t n = la.size(), m = lb.size();
    // lcs[i][j] is the length of the longest common sequence of la from i on and lb from j on. The
    // extra last row and column stay 0 and stand for an exhausted side, so the fill has to run
    // backwards from the ends.
    std::vector<std::vector<int>> lcs(n + 1, std::vector<int>(m + 1, 0));
    // The test comes before the decrement, so the unsigned index visits n - 1 down to 0 and an
    // empty text skips the loop.
    for (size_t i = n; i-- > 0;)
        for (size_t j = m; j-- > 0;)
            lcs[i][j] = la[i] == lb[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    std::vector<std::string> out;
    size_t i = 0, j = 0;
    // The walk ends with b, so lines found only in a are passed over and never reported. For a =
    // x, y and b = x, z: x matches, then y is skipped because both remaining lengths are 0, and z
    // is output as the one changed line.
    while (j < m) {
        if (i < n && la[i] == lb[j]) {
            i++;
            j++;
        } else if (i < n && lcs[i + 1][j] >= lcs[i][j + 1]) {
            i++;
        } else {
            out.push_back(lb[j++]);
        }
    }
    return out;
}

// Every field the file decides.
void ExpectSame(const DShaderState &a, const DShaderState &b, const std::string &what)
{
    EXPECT_EQ(a.flags, b.flags) << what;
    // The loop below indexes layers by this count, so a mismatch must stop here. ASSERT returns
    // from this helper only; the calling test goes on to its next check.
    ASSERT_EQ(a.layerCount, b.layerCount) << what;
    for (int i = 0; i < a.layerCount; i++) {
        const DShaderLayer &x = a.layer[i], &y = b.layer[i];
        std::string at = what + " layer " + std::to_string(i);
        EXPECT_STREQ(a.map[i].GetText(), b.map[i].GetText()) << at;
        EXPECT_EQ(x.flags, y.flags) << at;
        EXPECT_EQ(x.blendSrc, y.blendSrc) << at;
        EXPECT_EQ(x.blendDst, y.blendDst) << at;
        EXPECT_EQ(x.depthFunc, y.depthFunc) << at;
        EXPECT_EQ(x.alphaFunc, y.alphaFunc) << at;
        // This is an exact float comparison, so the written number has to read back to the very
        // same value: 200 / 255.0f becomes "200" in the file and must return as 200 / 255.0f.
        EXPECT_EQ(x.alphaRef, y.alphaRef) << at;
        EXPECT_EQ(x.texEnv, y.texEnv) << at;
        EXPECT_EQ(x.combineRGB, y.combineRGB) << at;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(x.combineSrc[k], y.combineSrc[k]) << at;
            EXPECT_EQ(x.combineOp[k], y.combineOp[k]) << at;
        }
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(x.texGen[k], y.texGen[k]) << at;
            EXPECT_EQ(x.texScale[k], y.texScale[k]) << at;
            EXPECT_EQ(x.specular[k], y.specular[k]) << at;
            EXPECT_EQ(x.emission[k], y.emission[k]) << at;
        }
        EXPECT_EQ(x.shininess, y.shininess) << at;
        EXPECT_EQ(x.magFilter, y.magFilter) << at;
        EXPECT_EQ(x.minFilter, y.minFilter) << at;
    }
}

// One edit of the parsed shader and the text it should cause. The edit is applied to a copy of the
// base state, so it need only touch the fields it is about.
struct KeyCase
{
    const char *name;
    std::function<void(DShaderState &)> change;
    // In file order, because Changed walks the new text from top to bottom and the vectors are
    // compared element by element.
    std::vector<std::string> lines; // the lines that differ afterwards
};

TEST(ShaderWriter, EveryKeyChangedAlone)
{
    const std::string text = SAMPLE;
    DShaderState base;
    ASSERT_TRUE(DReadShaderState(text, "shader_car", base));
    ASSERT_EQ(base.layerCount, 2);
    // Turns an edit of one layer into an edit of the whole shader. Both i and f are captured by
    // value because the returned closure outlives this call.
    auto L = [](int i, std::function<void(DShaderLayer &)> f) {
        return [i, f](DShaderState &s) { f(s.layer[i]); };
    };
    // Some edits need more than one line. With texscale=2 in layer 0, setting only s to 3 leaves t
    // and r at 2, which the shared key can no longer express, so three separate keys take its
    // place.
    const KeyCase cases[] = {
        {"cull", [](DShaderState &s) { s.flags &= ~(uint32_t)DSHADER_CULL_BACK; }, {"  cull=none"}},
        {"fog", [](DShaderState &s) { s.flags &= ~(uint32_t)DSHADER_FOG; }, {"  fog=0"}},
        {"sky", [](DShaderState &s) { s.flags |= DSHADER_SKY; }, {"  sky=1"}},
        {"map", [](DShaderState &s) { s.map[1] = "other.tga"; }, {"    map=other.tga"}},
        // Mipmaps change what an absent min_filter means, so that is written too.
        {"mipmap", L(1, [](DShaderLayer &l) { l.flags &= ~(uint32_t)DSL_MIPMAP; }),
         {"    mipmap=0", "    min_filter=linear_mipmap_linear"}},
        {"mag_filter", L(0, [](DShaderLayer &l) { l.magFilter = GL_NEAREST; }), {"    mag_filter=nearest"}},
        {"min_filter", L(0, [](DShaderLayer &l) { l.minFilter = GL_LINEAR_MIPMAP_NEAREST; }),
         {"    min_filter=linear_mipmap_nearest"}},
        {"blendfunc", L(1, [](DShaderLayer &l) { l.blendSrc = GL_DST_COLOR; l.blendDst = GL_ONE; }),
         {"    blendfunc=dst_color one"}},
        {"blendfunc none", L(1, [](DShaderLayer &l) {
             // Blending is off both here and in the next case; only the factors tell them apart.
             // One/one is written as "none" and one/zero as the pair, and each must read back with
             // its own factors.
             l.flags &= ~(uint32_t)DSL_BLEND;
             l.blendSrc = l.blendDst = GL_ONE;
         }),
         {"    blendfunc=none"}},
        {"blendfunc one zero", L(1, [](DShaderLayer &l) {
             l.flags &= ~(uint32_t)DSL_BLEND;
             l.blendSrc = GL_ONE;
             l.blendDst = GL_ZERO;
         }),
         {"    blendfunc=one zero"}},
        {"blending on layer 0", L(0, [](DShaderLayer &l) {
             l.flags |= DSL_BLEND;
             l.blendSrc = GL_ONE;
             l.blendDst = GL_ONE;
         }),
         {"    blendfunc=one one"}},
        {"depthfunc", L(1, [](DShaderLayer &l) {
             // The function and the flag go together: reading "always" back sets both, and
             // ExpectSame compares both, so the target has to set them as a pair.
             l.depthFunc = GL_ALWAYS;
             l.flags |= DSL_DEPTH_TEST_OFF;
         }),
         {"    depthfunc=always"}},
        {"depthwrite", L(0, [](DShaderLayer &l) { l.flags &= ~(uint32_t)DSL_DEPTH_WRITE; }), {"    depthwrite=0"}},
        // Layer 1 inherits layer 0's alpha test while it has none of its own: it keeps it.
        {"alphafunc", L(0, [](DShaderLayer &l) { l.alphaRef = 200 / 255.0f; }),
         {"    alphafunc=greater 200", "    alphafunc=greater 8"}},
        {"alphafunc always", L(1, [](DShaderLayer &l) {
             // Layer 1 has no alphafunc of its own and takes "greater 8" from layer 0, so turning
             // the test off needs an explicit line. The reference is zeroed because "always" is
             // written without a number.
             l.alphaFunc = GL_ALWAYS;
             l.alphaRef = 0;
         }),
         {"    alphafunc=always"}},
        {"texenv", L(0, [](DShaderLayer &l) { l.texEnv = GL_ADD; }), {"    texenv=add"}},
        {"combiner", L(1, [](DShaderLayer &l) {
             // Only some slots are set. The expected line lists source and operand in pairs, so
             // its first src_color, texture0 and second src_color are values that layer 1 already
             // held.
             l.texEnv = GL_COMBINE_ARB;
             l.combineRGB = GL_INTERPOLATE_ARB;
             l.combineSrc[0] = GL_TEXTURE3_ARB;
             l.combineOp[2] = GL_ONE_MINUS_SRC_ALPHA;
             l.combineSrc[2] = GL_PRIMARY_COLOR_ARB;
         }),
         {"    texenv=combiner interpolate texture3 src_color texture0 src_color primarycolor one_minus_src_alpha"}},
        // "texscale" sets s, t and r together.
        {"texscale", L(0, [](DShaderLayer &l) { l.texScale[0] = l.texScale[1] = l.texScale[2] = 0.5f; }),
         {"    texscale=0.5"}},
        {"texscale_s apart", L(0, [](DShaderLayer &l) { l.texScale[0] = 3; }),
         {"    texscale_s=3", "    texscale_t=2", "    texscale_r=2"}},
        {"texscale_t", L(1, [](DShaderLayer &l) { l.texScale[1] = 1.25f; }), {"    texscale_t=1.25"}},
        {"texscale_q", L(1, [](DShaderLayer &l) { l.texScale[3] = 0.1f; }), {"    texscale_q=0.1"}},
        {"texgen_s", L(1, [](DShaderLayer &l) { l.texGen[0] = GL_SPHERE_MAP; }), {"    texgen_s=sphere_map"}},
        {"texgen_q", L(1, [](DShaderLayer &l) { l.texGen[3] = GL_EYE_LINEAR; }), {"    texgen_q=eye_linear"}},
        {"shininess", L(0, [](DShaderLayer &l) { l.shininess = 17; }), {"    shininess=17"}},
        {"specular", L(0, [](DShaderLayer &l) { l.specular[0] = 0.5f; }), {"    specular=0.5 0 0 1"}},
        {"emission", L(1, [](DShaderLayer &l) { l.emission[3] = 0.25f; }), {"    emission=0 0 0 0.25"}},
    };
    for (const KeyCase &c : cases) {
        // Each case starts from the untouched base and the original text, so edits never add up
        // from one case to the next.
        DShaderState target = base;
        c.change(target);
        std::string out = text, error;
        ASSERT_TRUE(DWriteShader(out, "shader_car", target, error)) << c.name << ": " << error;
        DShaderState back;
        ASSERT_TRUE(DReadShaderState(out, "shader_car", back)) << c.name;
        // Reading back proves that the meaning survived; the line comparison after it proves that
        // nothing else was rewritten. Either check alone would miss the other kind of error.
        ExpectSame(back, target, c.name);
        std::vector<std::string> changed = Changed(text, out);
        // A changed line replaces the old one; an added line adds one.
        EXPECT_EQ(changed, c.lines) << c.name << "\n" << out;
        // A replaced line adds nothing to the count and a new key adds one. The sample has 16
        // lines, so the shininess case may give at most 17.
        EXPECT_LE(Lines(out).size(), Lines(text).size() + c.lines.size()) << c.name;
    }
}

// Tabs, comments, blank lines, CRLF, an expression, an unknown key, groups that are no shaders
// and two shaders.
const char FIXTURE[] = "; car shaders\r\n"
                       "\r\n"
                       "settings\r\n"
                       "{\r\n"
                       "\tcull=front\r\n"
                       "}\r\n"
                       "shader_a\r\n"
                       "{\r\n"
                       "\tcull = none\r\n"
                       "\t; the paint\r\n"
                       "\tlayer0\r\n"
                       "\t{\r\n"
                       "\t\tmap = paint.tga   \r\n"
                       "\t\tshininess = 20*2 ; expression\r\n"
                       "\t\tsparkle = 3\r\n"
                       "\r\n"
                       "\t\t; after the keys\r\n"
                       "\t}\r\n"
                       "\tlayer1 {\r\n"
                       "\t\tmap=dirt.tga\r\n"
                       "\t\tblendfunc=add\r\n"
                       "\t}\r\n"
                       "}\r\n"
                       "shader_b\r\n"
                       "{\r\n"
                       "\tlayer0\r\n"
                       "\t{\r\n"
                       "\t\tmap=b.tga\r\n"
                       "\t}\r\n"
                       "}\r\n";

TEST(ShaderWriter, KeepsTheBytes)
{
    const std::string text = FIXTURE;
    DShaderState a, b;
    ASSERT_TRUE(DReadShaderState(text, "shader_a", a));
    ASSERT_TRUE(DReadShaderState(text, "shader_b", b));
    // The file says 20*2, so the parsed state holds only the result. The write below must still
    // leave the expression in the text rather than replace it with 40.
    EXPECT_EQ(a.layer[0].shininess, 40);
    std::string out = text, error;
    // Writing an unchanged state must be a no-op down to the byte. Both shaders go through the
    // same string, so the second write also runs on the output of the first.
    ASSERT_TRUE(DWriteShader(out, "shader_a", a, error)) << error;
    ASSERT_TRUE(DWriteShader(out, "shader_b", b, error)) << error;
    EXPECT_EQ(out, text);

    // One change: one line, its blanks and line end kept.
    DShaderState t = a;
    t.map[0] = "new.tga";
    ASSERT_TRUE(DWriteShader(out, "shader_a", t, error)) << error;
    std::string expect = text;
    // The 9 is the length of "paint.tga". The blanks around it and the carriage return are outside
    // the replaced range and so have to survive.
    expect.replace(expect.find("paint.tga"), 9, "new.tga");
    EXPECT_EQ(out, expect);

    // A key the layer lacked goes inside the layer group, after its last entry, indented like
    // it, with the file's line ends; so does one for a layer whose "{" is on its name's line.
    out = text;
    t = a;
    t.layer[0].flags &= ~(uint32_t)DSL_DEPTH_WRITE;
    t.layer[1].texGen[0] = GL_SPHERE_MAP;
    ASSERT_TRUE(DWriteShader(out, "shader_a", t, error)) << error;
    expect = text;
    // The anchor is the closing brace of layer 0, so the new key lands below the blank line and
    // the trailing comment, not directly after the last key.
    expect.insert(expect.find("\t}\r\n\tlayer1"), "\t\tdepthwrite=0\r\n");
    // The search runs on the already extended string, so its position accounts for the first
    // insertion. This anchor is the closing brace of layer 1.
    expect.insert(expect.find("\t}\r\n}\r\nshader_b"), "\t\ttexgen_s=sphere_map\r\n");
    EXPECT_EQ(out, expect);
    DShaderState back;
    ASSERT_TRUE(DReadShaderState(out, "shader_a", back));
    ExpectSame(back, t, "added keys");
}

// Each case moves a layer's state, its map and its origin together. The origin tells the writer
// which layer group of the text a layer came from, and -1 marks one that has no group yet.
TEST(ShaderWriter, LayerStructure)
{
    const std::string text = SAMPLE;
    DShaderState base;
    ASSERT_TRUE(DReadShaderState(text, "shader_car", base));
    struct Case
    {
        const char *name;
        std::function<void(DShaderState &)> change;
    } cases[] = {
        {"swap", [](DShaderState &s) {
             // The dirt layer had its alpha test from the paint layer before it. Once it comes
             // first there is nothing to inherit from, yet the comparison below still expects
             // "greater 8" on it.
             std::swap(s.layer[0], s.layer[1]);
             std::swap(s.map[0], s.map[1]);
             std::swap(s.origin[0], s.origin[1]);
         }},
        {"remove first", [](DShaderState &s) {
             s.layer[0] = s.layer[1];
             s.map[0] = s.map[1];
             // The surviving layer now sits at index 0 but its text is still the group named
             // layer1, which has to be kept and renamed.
             s.origin[0] = 1;
             s.layerCount = 1;
         }},
        {"remove last", [](DShaderState &s) { s.layerCount = 1; }},
        {"add", [](DShaderState &s) {
             s.layer[2] = DShaderLayer();
             // These values are compared after reading back, so they must equal what the reader
             // gives for the added group.
             s.layer[2].texEnv = GL_MODULATE;
             s.layer[2].flags |= DSL_BLEND;
             s.layer[2].blendSrc = GL_ZERO;
             s.layer[2].blendDst = GL_SRC_COLOR;
             s.map[2] = "new.tga";
             s.origin[2] = -1;
             s.layerCount = 3;
         }},
    };
    for (const Case &c : cases) {
        DShaderState target = base;
        c.change(target);
        std::string out = text, error;
        ASSERT_TRUE(DWriteShader(out, "shader_car", target, error)) << c.name << ": " << error;
        DShaderState back;
        ASSERT_TRUE(DReadShaderState(out, "shader_car", back));
        // Defaults the loader fills in for a fresh layer are part of the target.
        ExpectSame(back, target, c.name);
        // Groups are numbered from 0, so the name after the last one must be gone. With one layer
        // left, a leftover "layer1" group would fail here.
        EXPECT_EQ(out.find("layer" + std::to_string(target.layerCount)), std::string::npos) << c.name << "\n" << out;
    }
}

TEST(Keywords, TablesGoBothWays)
{
    const DKeywordTable *tables[] = {&dBlendFactors, &dCompareFuncs, &dCullModes,      &dFilters,
                                     &dTexEnvModes,  &dCombineModes, &dCombineSources, &dCombineOperands,
                                     &dTexGens};
    for (const DKeywordTable *t : tables) {
        for (int i = 0; i < t->count; i++) {
            // Find fills this in, and it is used again below to hold the value read from the
            // written word.
            GLenum v;
            ASSERT_TRUE(t->Find(t->entries[i].word, v));
            EXPECT_EQ(v, t->entries[i].value);
            // The written word of every value reads back as it.
            ASSERT_TRUE(t->Find(t->Word(v), v));
            EXPECT_EQ(v, t->entries[i].value);
            // Entries without a label are left out of this check. For the others, Index and
            // OfferedEntry must undo each other as far as the value goes.
            if (t->entries[i].label)
                EXPECT_EQ(t->OfferedEntry(t->Index(v))->value, v);
        }
    }
    // Every combiner word is in the reader's one table.
    for (const DKeywordTable *t : {&dCombineModes, &dCombineSources, &dCombineOperands})
        for (int i = 0; i < t->count; i++)
            EXPECT_NE(dTexEnvWords.Word(t->entries[i].value), nullptr) << t->entries[i].word;
}

} // namespace
