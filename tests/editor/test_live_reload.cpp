// Live reload in the running editor: a picture saved by another program (written and renamed)
// shows in the view, a half-written one keeps the last good picture and warns only after the
// retry second, and a model written again is reloaded in place once it is complete.
#include <gtest/gtest.h>

#include "editor_driver.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace editor_test;

namespace {

// An uncompressed 24-bit TGA of one colour.
std::string SolidTGA(int side, unsigned char r, unsigned char g, unsigned char b)
{
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = (char)side;
    t[14] = (char)side;
    t[16] = 24;
    for (int i = 0; i < side * side; i++)
        t += {(char)b, (char)g, (char)r};
    return t;
}

// Saves as editors do: a new file renamed over the old one.
void Save(const std::string &path, const std::string &data)
{
    WriteFile(path + ".part", data);
    ASSERT_EQ(rename((path + ".part").c_str(), path.c_str()), 0);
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
    auto t0 = std::chrono::steady_clock::now();
    Save(e.Path("models/paint.tga"), SolidTGA(64, 30, 200, 40));
    ASSERT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsGreen) > all * 9 / 10; }, 5000)) << e.Log();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    printf("picture shown %lld ms after the write\n", (long long)ms);

    // Half-written: the green stays, and the warning comes only after the retry second.
    std::string full = SolidTGA(64, 20, 40, 220);
    Save(e.Path("models/paint.tga"), full.substr(0, 100));
    SleepMs(500);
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
    SleepMs(500);
    EXPECT_EQ(e.Log().find("Reloaded model"), std::string::npos);
    Save(e.Path("models/car.kmf"), model);
    EXPECT_TRUE(WaitFor([&] { return e.Log().find("Reloaded model 'models/car.kmf'") != std::string::npos; }, 5000))
        << e.Log();
    EXPECT_EQ(e.Log().find("is incomplete"), std::string::npos) << e.Log(); // retried, not warned
    // Still editing the body's first layer, still drawing the blue paint.
    SleepMs(300);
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

TEST_F(LiveReloadEditor, ShaderFileReloadsThroughTheDocumentUnlessEditsAreUnsaved)
{
    const int all = 130 * 130;
    const std::string shd = e.Path("models/edit.shd");
    const std::string original = ReadFile(shd);
    ASSERT_NE(original.find("map=paint.tga"), std::string::npos);
    WriteFile(e.Path("models/green.tga"), SolidTGA(32, 30, 200, 40));

    // Saved by another program: the body's first layer now maps a new picture.
    Save(shd, Replace(original, "map=paint.tga", "map=green.tga"));
    ASSERT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsGreen) > all * 9 / 10; }, 5000)) << e.Log();

    // An unsaved edit: blending off for layer 1 (Page Down, then "No blend func").
    e.Key("Next");
    ASSERT_TRUE(e.Click(e.shell, 16 + 768 + 10 + 75, 32 + 77 + 43 + 17));
    // Changed on disk meanwhile: nothing reloads, the status line says so.
    Save(shd, original);
    SleepMs(1500);
    EXPECT_GT(InThumbnail(e.GrabView(), IsGreen), all * 9 / 10);
    if (getenv("LACQUER_SHOT"))
        system(("import -window root " + std::string(getenv("LACQUER_SHOT"))).c_str());
    // ctrl+R reloads, dropping the edit.
    e.Key("ctrl+r");
    EXPECT_TRUE(WaitFor([&] { return InThumbnail(e.GrabView(), IsPaintRed) > all / 2; }, 5000)) << e.Log();
    EXPECT_TRUE(e.Running());
}

} // namespace
