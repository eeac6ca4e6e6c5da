// Live reload in the running editor: a picture saved by another program (written and renamed)
// shows in the view, a half-written one keeps the last good picture and warns only after the
// retry second, a model written again is reloaded once it is complete (and drawn where its
// vertices are now), pictures only the model's materials use are followed too, and ctrl+R over
// unsaved edits is one undoable step.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include "render/geode.h"
#include "render/shader.h"
#include "render/shaderwriter.h"
#include "vireo/file.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace editor_test;

namespace {

// Saves as editors do: a new file renamed over the old one.
void Save(const std::string &path, const std::string &data)
{
    ASSERT_TRUE(SaveRenamed(path, data)) << path;
}

// How long a saved file took to show: the time from the write to the program's log line for the
// frame that shows it (the log read every few milliseconds, so it is measured finely, unlike a
// screenshot), and the program's own time from seeing the change to that frame. Figures for
// the report, printed, not asserted: the machine may be busy.
void PrintShowDelay(Editor &e, const std::string &file, size_t logFrom, std::chrono::steady_clock::time_point written)
{
    const std::string key = file + "' shown "; // the program may name it by its absolute path
    std::string log;
    size_t at = std::string::npos;
    WaitFor(
        [&] {
            log = e.Log();
            at = log.size() > logFrom ? log.find(key, logFrom) : std::string::npos;
            return at != std::string::npos;
        },
        5000, 2);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written).count();
    if (at == std::string::npos)
    {
        printf("%s: no frame logged within 5 s\n", file.c_str());
        return;
    }
    printf("%s: shown %lld ms after the write (program: %s", file.c_str(), (long long)ms,
           log.substr(at + key.size(), log.find('\n', at) - at - key.size()).c_str());
    printf(")\n");
}

bool IsGreen(const unsigned char *p)
{
    return p[1] > p[0] + 80 && p[1] > p[2] + 80;
}
bool IsBlue(const unsigned char *p)
{
    return p[2] > p[0] + 80 && p[2] > p[1] + 80;
}

// Pixels of the first layer thumbnail (the body's paint picture) the predicate accepts.
int InThumbnail(const Shot &s, bool (*pred)(const unsigned char *))
{
    return s.Count(40, s.h - 170, 170, s.h - 40, pred);
}

class LiveReloadEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(e.CopySample());
        ASSERT_TRUE(e.Start()) << e.Log();
    }
    Editor e;
};

TEST_F(LiveReloadEditor, PicturesAndModelFollowTheFilesOnDisk)
{
    const int all = 130 * 130;
    ASSERT_LT(InThumbnail(e.GrabView(), IsGreen), all / 10);

    // A new picture shows without restarting.
    for (int k = 0; k < 5; k++)
    {
        const size_t logFrom = e.Log().size();
        auto t0 = std::chrono::steady_clock::now();
        Save(e.Path("models/paint.tga"), SolidTGA(64, 64, 30, 200 - k, 40));
        PrintShowDelay(e, "models/paint.tga", logFrom, t0);
    }
    ASSERT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsGreen) > all * 9 / 10; }, 5000)) << e.Log();

    // Half-written: the green stays, and the warning comes only after the retry second.
    std::string full = SolidTGA(64, 64, 20, 40, 220);
    Save(e.Path("models/paint.tga"), full.substr(0, 100));
    ASSERT_TRUE(e.WaitFrames()) << "frames after the write, which look at the file";
    EXPECT_GT(InThumbnail(e.GrabView(), IsGreen), all * 9 / 10);
    EXPECT_EQ(e.Log().find("Can't reload map"), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("Can't reload map") != std::string::npos; }, 3000)) << e.Log();
    EXPECT_GT(InThumbnail(e.GrabView(), IsGreen), all * 9 / 10);
    // Finished: the new picture shows.
    Save(e.Path("models/paint.tga"), full);
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsBlue) > all * 9 / 10; }, 5000));

    // The model: an incomplete file is not loaded; the complete one is.
    std::string model = ReadFile(e.Path("models/car.kmf"));
    ASSERT_GT(model.size(), 1000u);
    Save(e.Path("models/car.kmf"), model.substr(0, model.size() / 2));
    ASSERT_TRUE(e.WaitFrames()) << "frames after the write, which look at the file";
    EXPECT_EQ(e.Log().find("Reloaded model"), std::string::npos);
    const size_t logFrom = e.Log().size();
    auto t0 = std::chrono::steady_clock::now();
    Save(e.Path("models/car.kmf"), model);
    PrintShowDelay(e, "models/car.kmf", logFrom, t0);
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("Reloaded model 'models/car.kmf'") != std::string::npos; }, 5000))
        << e.Log();
    EXPECT_EQ(e.Log().find("is incomplete"), std::string::npos) << e.Log(); // retried, not warned
    // Still editing the body's first layer, still drawing the blue paint.
    ASSERT_TRUE(e.WaitFrames());
    EXPECT_GT(InThumbnail(e.GrabView(), IsBlue), all * 9 / 10);
    EXPECT_TRUE(e.Running());
}

bool IsPaintRed(const unsigned char *p)
{
    return p[0] > p[1] + 60 && p[0] > p[2] + 40;
}

std::string Replace(std::string text, const std::string &from, const std::string &to)
{
    size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The title bar's text as the program last logged it.
std::string Title(Editor &e)
{
    std::string log = e.Log();
    size_t at = log.rfind("Title: ");
    if (at == std::string::npos)
        return "";
    at += 7;
    return log.substr(at, log.find('\n', at) - at);
}

TEST_F(LiveReloadEditor, ShaderFileReloadsThroughTheDocumentUnlessEditsAreUnsaved)
{
    const std::string title = "Lacquer shader editor v2.0 - models/edit.shd";
    const int all = 130 * 130;
    const std::string shd = e.Path("models/edit.shd");
    const std::string original = ReadFile(shd);
    ASSERT_NE(original.find("map=paint.tga"), std::string::npos);
    WriteFile(e.Path("models/green.tga"), SolidTGA(32, 32, 30, 200, 40));

    // Saved by another program: the body's first layer now maps a new picture.
    const size_t logFrom = e.Log().size();
    auto t0 = std::chrono::steady_clock::now();
    const std::string green = Replace(original, "map=paint.tga", "map=green.tga");
    Save(shd, green);
    PrintShowDelay(e, "models/edit.shd", logFrom, t0);
    ASSERT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsGreen) > all * 9 / 10; }, 5000)) << e.Log();

    // An unsaved edit: blending off for layer 1 (Page Down, then "No blend func").
    e.Key("Next");
    ASSERT_TRUE(e.Click(e.shell, 16 + 768 + 10 + 75, 32 + 77 + 43 + 17));
    ASSERT_TRUE(WaitFor([&] { return Title(e) == title + " *"; }, 10000)) << Title(e);
    // Changed on disk meanwhile: nothing reloads, the status line says so.
    const size_t held = e.Log().size();
    Save(shd, original);
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("edit.shd changed on disk: ctrl+R reloads it", held) !=
                                     std::string::npos; },
                        10000))
        << e.Log();
    EXPECT_GT(InThumbnail(e.GrabView(), IsGreen), all * 9 / 10);
    if (getenv("LACQUER_SHOT"))
        system(("import -window root " + std::string(getenv("LACQUER_SHOT"))).c_str());
    // ctrl+R reloads, dropping the edit.
    e.Key("ctrl+r");
    ASSERT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsPaintRed) > all / 2; }, 5000)) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return Title(e) == title; }, 5000)) << Title(e);

    // One undoable step: ctrl+Z gives back the edited state, marked changed; ctrl+Y the file's.
    e.Key("ctrl+z");
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsGreen) > all * 9 / 10; }, 5000)) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return Title(e) == title + " *"; }, 5000)) << Title(e);
    e.Key("ctrl+y");
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsPaintRed) > all / 2; }, 5000)) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return Title(e) == title; }, 5000)) << Title(e);

    // Undone and saved: the file says the edited state (the green map, layer 1 not blending).
    e.Key("ctrl+z");
    e.Key("ctrl+s");
    ASSERT_TRUE(WaitFor([&] { return ReadFile(shd) != original; }, 5000)) << e.Log();
    EXPECT_TRUE(WaitFor([&] { return Title(e) == title; }, 5000)) << Title(e);
    DShaderState body;
    ASSERT_TRUE(DReadShaderState(ReadFile(shd), "shader_body", body)) << ReadFile(shd);
    EXPECT_STREQ(body.map[0].GetText(), "green.tga");
    EXPECT_EQ(body.layer[1].flags & DSL_BLEND, 0u) << ReadFile(shd);
    // The editor's own save is not taken for a change on disk: frames that look at the file go by.
    ASSERT_TRUE(e.WaitFrames(4));
    EXPECT_EQ(Title(e), title);
    EXPECT_GT(InThumbnail(e.GrabView(), IsGreen), all * 9 / 10);
    EXPECT_TRUE(e.Running());
}

// A picture only the model's materials use (the chassis has no shader group: its shader is made
// from its material) is followed like the shader maps.
TEST_F(LiveReloadEditor, MaterialPicturesFollowTheFilesOnDisk)
{
    // Lit and tinted by the material's grey, the green picture shows dark green.
    auto greenInModel = [&] {
        return e.GrabView().Count(0, 0, kViewW, kCol, [](const unsigned char *p) {
            return p[1] > p[0] + 30 && p[1] > p[2] + 30;
        });
    };
    const int before = greenInModel();
    const size_t logFrom = e.Log().size();
    auto t0 = std::chrono::steady_clock::now();
    Save(e.Path("images/chassis.tga"), SolidTGA(64, 64, 30, 220, 40));
    PrintShowDelay(e, "images/chassis.tga", logFrom, t0);
    int after = 0;
    EXPECT_TRUE(WaitFor([&] { return (after = greenInModel()) > before + 100; }, 5000))
        << "green pixels before " << before << ", after " << after << "\n"
        << e.Log();
    printf("green pixels of the chassis: %d before, %d after\n", before, after);
    EXPECT_EQ(e.Log().find("Can't load"), std::string::npos) << e.Log();
}

// The model written again with the same vertex and index counts but its vertices moved (one
// geob pushed far out, so the whole model is scaled down to fit the view) is drawn as it is
// now, not from the buffers of the old positions.
TEST_F(LiveReloadEditor, ModelMovedWithTheSameCountsIsDrawnMoved)
{
    const std::string path = e.Path("models/car.kmf");
    std::string moved;
    {
        DGeode geode("car.kmf");
        QFile in(path.c_str(), QFile::READ | QFile::MEMORY);
        ASSERT_TRUE(in.IsOpen() && geode.ImportKMF(&in));
        ASSERT_GT(geode.GetGeobCount(), 0);
        DBox box;
        geode.GetBoundingBox(box);
        DGeob *g = geode.GetGeob(0);
        for (int v = 0; v < g->vertexCount; v++)
            g->vertices[3 * v] += 6 * box.GetRadius();
        QFile out((path + ".moved").c_str(), QFile::WRITE);
        ASSERT_TRUE(geode.ExportKMF(&out));
    }
    moved = ReadFile(path + ".moved");
    auto drawn = [&] {
        Shot s = e.GrabView();
        return Coverage(s, 0) + Coverage(s, 1) + Coverage(s, 2);
    };
    const int before = drawn();
    ASSERT_GT(before, 3000);
    Save(path, moved);
    int after = before;
    EXPECT_TRUE(WaitFor([&] { return (after = drawn()) < before / 2; }, 5000))
        << "drawn pixels before " << before << ", after " << after << "\n"
        << e.Log();
    printf("model pixels: %d before, %d after\n", before, after);
    EXPECT_NE(e.Log().find("Reloaded model"), std::string::npos) << e.Log();
}

} // namespace
