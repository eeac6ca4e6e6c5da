// The contact sheet written by "lacquer --sheet" in a copy of the sample: its size follows from
// the shader file, every row shows the model's parts and the layers of its shader, an unused
// shader keeps its row, and failures give a message and a status with nothing written.
#include "picture_files.h"
#include "core/sheet_layout.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

using namespace picture_test;

namespace {

const char *const kLacquer = LACQUER_BINARY_DIR "/editor/lacquer";

// Sheet and model-cell backgrounds as the program draws them.
bool IsSheetBack(const unsigned char *p) { return Near(p, 33, 33, 38); }
bool IsModelBack(const unsigned char *p) { return Near(p, 25, 25, 102); }

class SheetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = scratch.Path();
        ASSERT_FALSE(dir.empty());
        if (getenv("LACQUER_KEEP_E2E"))
            scratch.Keep();
    }
    void CopySample() { ASSERT_EQ(system(("cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'").c_str()), 0); }
    int Sheet(const std::string &args) { return RunIn(dir, std::string("'") + kLacquer + "' --sheet " + args); }
    std::string Err() { return ReadFile(dir + "/err.txt"); }
    bool Exists(const std::string &rel)
    {
        struct stat st;
        return stat((dir + "/" + rel).c_str(), &st) == 0;
    }

    testfs::TempDir scratch{"lacquer_sheet_"};
    std::string dir;
};

// The layer count of every "shader_" group of a shader file, in file order, and the rows of the
// groups named in `unusedNames`.
std::vector<int> LayerCounts(const std::string &text, const std::vector<std::string> &unusedNames = {},
                             std::vector<int> *unusedRows = nullptr)
{
    std::vector<int> counts;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line.erase(0, line.find_first_not_of(" \t"));
        while (!line.empty() && isspace((unsigned char)line.back()))
            line.pop_back();
        if (line.compare(0, 7, "shader_") == 0) {
            if (unusedRows && std::find(unusedNames.begin(), unusedNames.end(), line.substr(7)) != unusedNames.end())
                unusedRows->push_back((int)counts.size());
            counts.push_back(0);
        }
        else if (!counts.empty() && line.size() > 5 && line.compare(0, 5, "layer") == 0 &&
                 std::all_of(line.begin() + 5, line.end(), [](char c) { return isdigit((unsigned char)c); }))
            counts.back()++;
    }
    return counts;
}

// Checks the rows of a sheet against the shaders' layer counts; `unused` lists rows whose shader
// no geob uses.
void ExpectRows(const Picture &pic, const std::vector<int> &layers, const std::vector<int> &unused)
{
    const int maxLayers = *std::max_element(layers.begin(), layers.end());
    SheetLayout l;
    std::string error;
    ASSERT_TRUE(MakeSheetLayout((int)layers.size(), maxLayers, 768, 576, l, error)) << error;
    ASSERT_EQ(pic.w, l.width);
    ASSERT_EQ(pic.h, l.height);
    const int area = l.cell * l.cell;
    for (int r = 0; r < (int)layers.size(); r++) {
        SCOPED_TRACE("row " + std::to_string(r));
        const int top = l.RowTop(r), bottom = top + l.cell;
        // The name in white.
        EXPECT_GT(pic.Count(l.NameX(), top, l.NameX() + l.nameW, bottom,
                            [](const unsigned char *p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }),
                  20);
        const int x = l.ModelX();
        const int drawn = pic.Count(x, top, x + l.cell, bottom, [](const unsigned char *p) { return !IsModelBack(p); });
        if (std::find(unused.begin(), unused.end(), r) != unused.end()) {
            // Only the note in the middle of the cell: its top and bottom thirds are empty.
            EXPECT_GT(drawn, 0);
            EXPECT_EQ(pic.Count(x, top, x + l.cell, top + l.cell / 3, [](const unsigned char *p) { return !IsModelBack(p); }), 0);
            EXPECT_EQ(pic.Count(x, bottom - l.cell / 3, x + l.cell, bottom,
                                [](const unsigned char *p) { return !IsModelBack(p); }),
                      0);
        } else {
            // Even the sample's thin light strips cover a hundred pixels or so.
            EXPECT_GT(drawn, 50);
        }
        for (int i = 0; i < maxLayers; i++) {
            const int lx = l.LayerX(i);
            const int filled = pic.Count(lx, top, lx + l.cell, bottom, [](const unsigned char *p) { return !IsSheetBack(p); });
            if (i < layers[r])
                EXPECT_GT(filled, area / 3) << "layer " << i; // round pictures leave corners
            else
                EXPECT_EQ(filled, 0) << "layer " << i;
        }
    }
}

TEST_F(SheetTest, SampleHasOneFilledRowPerShader)
{
    CopySample();
    ASSERT_EQ(Sheet("sheet.png"), 0) << Err();
    // A CI log gets the picture's own line, not the driver's extension list.
    const std::string out = ReadFile(dir + "/out.txt");
    EXPECT_NE(out.find("sheet.png"), std::string::npos) << out;
    EXPECT_EQ(out.find("OpenGL extensions"), std::string::npos) << out;
    // The sample's sky shader is for a sky, which the car model has not.
    std::vector<int> unused;
    const std::vector<int> layers = LayerCounts(ReadFile(dir + "/models/edit.shd"), {"sky"}, &unused);
    ASSERT_GE(layers.size(), 2u);
    ASSERT_EQ(unused.size(), 1u);
    Picture pic = ReadPng(dir + "/sheet.png");
    ExpectRows(pic, layers, unused);
    // Each cell shows its shader's parts alone: the red body shows in its own row, never in
    // the tyres' (rows found by name as above).
    std::vector<int> body, tyre;
    LayerCounts(ReadFile(dir + "/models/edit.shd"), {"body"}, &body);
    LayerCounts(ReadFile(dir + "/models/edit.shd"), {"tyre"}, &tyre);
    ASSERT_EQ(body.size(), 1u);
    ASSERT_EQ(tyre.size(), 1u);
    SheetLayout l;
    std::string error;
    ASSERT_TRUE(MakeSheetLayout((int)layers.size(), *std::max_element(layers.begin(), layers.end()), 768, 576, l, error));
    auto red = [](const unsigned char *p) { return p[0] > p[1] + 60 && p[0] > p[2] + 40; };
    auto redInModelCell = [&](int row) {
        return pic.Count(l.ModelX(), l.RowTop(row), l.ModelX() + l.cell, l.RowTop(row) + l.cell, red);
    };
    EXPECT_GT(redInModelCell(body[0]), 1000);
    EXPECT_EQ(redInModelCell(tyre[0]), 0);
    // The dark tyres are lit with their normals: the treads facing the light show grey, where
    // drawn without normals they were black all over.
    auto litGrey = [](const unsigned char *p) { return std::abs(p[0] - p[2]) < 20 && p[0] > 24; };
    EXPECT_GT(pic.Count(l.ModelX(), l.RowTop(tyre[0]), l.ModelX() + l.cell, l.RowTop(tyre[0]) + l.cell, litGrey), 50);
    // Other angles turn the parts: the model cells change, nothing else does.
    ASSERT_EQ(Sheet("turned.png --angles 0,180,0"), 0) << Err();
    Picture turned = ReadPng(dir + "/turned.png");
    ASSERT_EQ(turned.w, pic.w);
    ASSERT_EQ(turned.h, pic.h);
    EXPECT_NE(turned.rgb, pic.rgb);
}

TEST_F(SheetTest, UnusedShaderKeepsItsRow)
{
    CopySample();
    {
        std::ofstream shd(dir + "/models/edit.shd", std::ios::app);
        shd << "\nshader_spare\n{\n  layer0\n  {\n    map=tyre.jpg\n  }\n  layer1\n  {\n    map=rim.tga\n"
               "    blendfunc=add\n  }\n}\n";
    }
    ASSERT_EQ(Sheet("sheet.png"), 0) << Err();
    std::vector<int> unused;
    const std::vector<int> layers = LayerCounts(ReadFile(dir + "/models/edit.shd"), {"sky", "spare"}, &unused);
    ASSERT_EQ(layers.back(), 2);
    ASSERT_EQ(unused.size(), 2u);
    ExpectRows(ReadPng(dir + "/sheet.png"), layers, unused);
}

TEST_F(SheetTest, FailuresSayWhyAndWriteNothing)
{
    // No shader file at all.
    EXPECT_EQ(Sheet("sheet.png"), 1);
    EXPECT_NE(Err().find("no shader file 'models/edit.shd'"), std::string::npos) << Err();
    EXPECT_FALSE(Exists("sheet.png"));

    CopySample();
    struct
    {
        const char *out;
        const char *message;
    } cases[] = {
        {"no/such/folder/sheet.png", "can't write 'no/such/folder/sheet.png'"},
        {"models", "can't write 'models'"}, // a folder
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Sheet(c.out), 1) << c.out;
        EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    }
    EXPECT_FALSE(Exists("no"));
    EXPECT_TRUE(Exists("models/edit.shd"));

    // A shader file without shaders.
    {
        std::ofstream shd(dir + "/models/edit.shd", std::ios::trunc);
        shd << "; nothing here yet\n";
    }
    EXPECT_EQ(Sheet("sheet.png"), 1);
    EXPECT_NE(Err().find("holds no shader"), std::string::npos) << Err();
    EXPECT_FALSE(Exists("sheet.png"));
}

// A folder whose shader file the loader refuses or whose model is missing cannot give the
// picture asked for: both modes exit 1 with the cause and write nothing.
TEST_F(SheetTest, RenderAndSheetRefuseAFolderTheyCannotDraw)
{
    CopySample();
    const std::string good = ReadFile(dir + "/models/edit.shd");
    const std::string model = ReadFile(dir + "/models/car.kmf");
    struct
    {
        const char *why;
        std::string shd;
        bool withModel;
        const char *cause;
    } cases[] = {
        {"damaged shader file", std::string("\x8f\x03junk\n{\xff\xfe\n", 11) + good, true,
         "models/edit.shd:1: group"},
        {"missing model", good, false, "Can't load model 'models/car.kmf'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        testfs::WriteFile(dir + "/models/edit.shd", c.shd);
        unlink((dir + "/models/car.kmf").c_str());
        if (c.withModel)
            testfs::WriteFile(dir + "/models/car.kmf", model);
        for (const char *mode : {"--render", "--sheet"}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(RunIn(dir, std::string("'") + kLacquer + "' " + mode + " out.png"), 1);
            EXPECT_NE(Err().find(c.cause), std::string::npos) << Err();
            EXPECT_FALSE(Exists("out.png"));
        }
    }
}

} // namespace
