// The edit journal: what is appended reads back as it was written, and a journal cut short or
// damaged anywhere gives back the whole steps before the damage without failing.
#include "core/journal.h"

#include "vireo/tempdir.h"

#include <gtest/gtest.h>

namespace {

// A shader text with two layers, the second a copy of the first moved in the file.
const char *const SHADERS = "shader_body\n{\n  layer0\n  {\n    map=paint.tga\n    mipmap=0\n  }\n"
                            "  layer1\n  {\n    map=$cubemap0\n    blendfunc=one one\n  }\n}\n";

JournalShader Body(int alphaRef)
{
    JournalShader s;
    s.group = "shader_body";
    EXPECT_TRUE(DReadShaderState(SHADERS, "shader_body", s.state));
    s.state.layer[1].alphaRef = alphaRef / 255.0f;
    s.state.layer[1].alphaFunc = GL_GREATER;
    s.state.origin[0] = 1;  // the layers swapped against the file
    s.state.origin[1] = -1; // and a new one
    return s;
}

JournalStep Step(const char *what, int alphaRef)
{
    JournalStep step;
    step.time = 1800000000 + alphaRef;
    step.what = what;
    step.shaders.push_back(Body(alphaRef));
    return step;
}

std::string Journal(int steps)
{
    JournalHeader h;
    h.document = "/home/me/mods/car/models/edit.shd";
    h.fileHash = JournalHash(SHADERS);
    h.started = 1800000000;
    std::string bytes = JournalHeaderBytes(h), step, error;
    for (int i = 0; i < steps; i++) {
        EXPECT_TRUE(JournalStepBytes(Step("Alpha test", 10 * (i + 1)), step, error)) << error;
        bytes += step;
    }
    return bytes;
}

void ExpectSameStep(const JournalStep &want, const JournalStep &got)
{
    EXPECT_EQ(want.time, got.time);
    EXPECT_EQ(want.what, got.what);
    ASSERT_EQ(want.shaders.size(), got.shaders.size());
    for (size_t i = 0; i < want.shaders.size(); i++) {
        const DShaderState &a = want.shaders[i].state, &b = got.shaders[i].state;
        EXPECT_EQ(want.shaders[i].group, got.shaders[i].group);
        EXPECT_TRUE(a.SameAs(b));
        for (int l = 0; l < a.layerCount; l++) {
            EXPECT_EQ(a.origin[l], b.origin[l]) << "layer " << l;
            EXPECT_STREQ(a.map[l].GetText(), b.map[l].GetText());
        }
    }
}

TEST(Journal, StepsReadBackAsWritten)
{
    JournalContents c;
    ASSERT_TRUE(ReadJournal(Journal(3), c)) << c.problem;
    EXPECT_TRUE(c.complete);
    EXPECT_EQ("/home/me/mods/car/models/edit.shd", c.header.document);
    EXPECT_EQ(JournalHash(SHADERS), c.header.fileHash);
    ASSERT_EQ(3u, c.steps.size());
    for (int i = 0; i < 3; i++)
        ExpectSameStep(Step("Alpha test", 10 * (i + 1)), c.steps[(size_t)i]);
    EXPECT_NEAR(30 / 255.0f, c.steps[2].shaders[0].state.layer[1].alphaRef, 1e-6);
}

// Cut at every byte: never a failure once the header is whole, never a step that was not
// written whole, and the steps kept are exactly the ones before the cut.
TEST(Journal, CutAtEveryByteKeepsTheWholeStepsBefore)
{
    const std::string full = Journal(2);
    const size_t header = Journal(0).size(), first = Journal(1).size();
    for (size_t n = 0; n < full.size(); n++) {
        JournalContents c;
        bool read = ReadJournal(full.substr(0, n), c);
        ASSERT_EQ(n >= header, read) << "cut at " << n;
        if (!read) {
            EXPECT_FALSE(c.problem.empty());
            continue;
        }
        size_t want = n >= first ? 1 : 0;
        EXPECT_EQ(want, c.steps.size()) << "cut at " << n;
        EXPECT_EQ(n == header || n == first, c.complete) << "cut at " << n;
        if (!c.complete) {
            EXPECT_NE(std::string::npos, c.problem.find("damaged after " + std::to_string(want))) << c.problem;
        }
    }
}

TEST(Journal, DamageIsFoundAndForeignFilesRefused)
{
    const std::string full = Journal(3);
    const size_t second = Journal(1).size();
    struct Case
    {
        const char *name;
        std::string bytes;
        bool read;
        size_t steps;
    };
    std::string flipped = full, longLength = full, shaderText = full;
    // A letter of the second step's map name: still a readable step, found by the checksum only.
    flipped[full.find("paint", second)] ^= 0x01;
    longLength[second + 3] = (char)0x7F; // the second step's length far past the end
    std::vector<Case> cases = {
        {"flipped byte", flipped, true, 1},
        {"length past the end", longLength, true, 1},
        {"empty", "", false, 0},
        {"a shader file", SHADERS, false, 0},
        {"magic alone", full.substr(0, 8), false, 0},
        {"damaged header", full.substr(0, 8) + std::string(40, '\xFF'), false, 0},
    };
    for (const Case &k : cases) {
        JournalContents c;
        EXPECT_EQ(k.read, ReadJournal(k.bytes, c)) << k.name;
        EXPECT_EQ(k.steps, c.steps.size()) << k.name;
        if (k.read) {
            EXPECT_FALSE(c.complete) << k.name;
        }
    }
}

TEST(Journal, FileNameIsTheSameForTheSamePathOnly)
{
    EXPECT_EQ(JournalFileName("/a/models/edit.shd"), JournalFileName("/a/models/edit.shd"));
    EXPECT_NE(JournalFileName("/a/models/edit.shd"), JournalFileName("/b/models/edit.shd"));
    EXPECT_EQ(0u, JournalFileName("/a").find("journal-"));
}

class JournalFile : public TempDirTest
{
};

TEST_F(JournalFile, AppendsAreOnDiskAtOnceAndDiscardRemovesTheFile)
{
    JournalHeader h;
    h.document = dir + "/edit.shd";
    EditJournal j;
    std::string error;
    ASSERT_TRUE(j.Start("j.lqj", h, error)) << error;
    ASSERT_TRUE(j.Append(Step("Blend function", 40), error)) << error;
    // Read while the journal is still open: a process killed now leaves this on disk.
    JournalContents c;
    ASSERT_TRUE(ReadJournal(testfs::ReadFile("j.lqj"), c)) << c.problem;
    EXPECT_TRUE(c.complete);
    ASSERT_EQ(1u, c.steps.size());
    ExpectSameStep(Step("Blend function", 40), c.steps[0]);
    j.Discard();
    EXPECT_FALSE(j.IsOpen());
    EXPECT_FALSE(std::filesystem::exists("j.lqj"));

    EditJournal bad;
    EXPECT_FALSE(bad.Start("no/such/folder/j.lqj", h, error));
    EXPECT_NE(std::string::npos, error.find("can't create the journal")) << error;
    EXPECT_FALSE(bad.Append(Step("x", 1), error));
}

} // namespace
