// Every operation of the panel without a display: a scripted chooser checks what the question
// preselects and answers it; the session's document then holds the choice, saves it so that the
// file reads back as the shader now, and one undo gives back the shader and the file's bytes.
// Cancel changes nothing.
#include "session_fixture.h"

#include "core/chooser.h"
#include "core/layer_ops.h"
#include "core/operations.h"

#include "render/texture.h"
#include "vireo/log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Answers every question: OK with the scripted entries (by label; a label no entry of a number
// column has is typed), the other columns left at their preselection as the dialog leaves
// them; or Cancel. Remembers what each question preselected.
class ScriptedChooser : public Chooser
{
public:
    bool ok = true;
    std::vector<std::pair<int, std::string>> picks; // column, label
    std::string file;                               // the answer of a file dialog; "" cancels
    int asked = 0;
    std::vector<std::string> preselected; // per column of the last question; "" for none

    bool Choose(const char *, const char *, int count, ChooserColumn **columns) override
    {
        asked++;
        preselected.clear();
        for (int i = 0; i < count; i++) {
            const ChooserColumn &c = *columns[i];
            const bool has = c.preselected >= 0 && c.preselected < c.count;
            preselected.push_back(has ? c.labels[c.preselected] : "");
        }
        if (!ok)
            return false;
        for (int i = 0; i < count; i++)
            columns[i]->chosen = columns[i]->preselected;
        for (const auto &pick : picks) {
            EXPECT_LT(pick.first, count);
            if (pick.first >= count)
                continue;
            ChooserColumn &c = *columns[pick.first];
            c.chosen = -1;
            for (int e = 0; e < c.count; e++)
                if (pick.second == c.labels[e])
                    c.chosen = e;
            float typed = 0;
            if (c.number && (c.chosen >= 0 || ParseTypedNumber(pick.second.c_str(), typed))) {
                c.number->value = c.chosen >= 0 ? (float)atof(c.keys[c.chosen]) : typed;
                c.number->changed = true;
            }
            EXPECT_TRUE(c.chosen >= 0 || c.number) << "no entry " << pick.second;
        }
        return true;
    }
    bool ChooseFile(const char *, const char *, const char *, std::string &path) override
    {
        path = file;
        return !file.empty();
    }
};

struct OperationCase
{
    const char *name;
    OperationFunction run;
    DShader *(*shader)(SessionTest &);
    int layer;
    std::vector<std::string> preselected; // what the question shows first, column by column
    std::vector<std::pair<int, std::string>> picks;
    // The state after OK (of the shader edited before; the session for the selection).
    std::function<bool(const DShaderState &, const EditSession &)> chosen;
};

class Operations : public SessionTest
{
public:
    static DShader *BodyOf(SessionTest &t) { return static_cast<Operations &>(t).Body(); }
    static DShader *TyreOf(SessionTest &t) { return static_cast<Operations &>(t).Tyre(); }
};

bool Near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}

TEST_F(Operations, EveryOperationPreselectsAppliesAndUndoes)
{
    const std::string original = testfs::ReadFile(PATH);
    using S = const DShaderState &;
    using E = const EditSession &;
    const OperationCase cases[] = {
        {"Culling", ChooseCulling, BodyOf, 0, {"Back"}, {{0, "Front"}},
         [](S s, E) { return (s.flags & DSHADER_CULL_FRONT) && !(s.flags & DSHADER_CULL_BACK); }},
        {"Fog", ChooseFog, BodyOf, 0, {"On"}, {{0, "Off"}}, [](S s, E) { return !(s.flags & DSHADER_FOG); }},
        {"Sky", ChooseSky, TyreOf, 0, {"Off"}, {{0, "On"}}, [](S s, E) { return (s.flags & DSHADER_SKY) != 0; }},
        {"Add layer", AddLayer, BodyOf, 1, {}, {},
         [](S s, E e) {
             return s.layerCount == 4 && e.GetLayer() == 2 && MapOf(s, 2) == "$cubemap1" &&
                    MapOf(s, 3) == "$trackenvmap";
         }},
        {"Delete layer", DeleteLayer, BodyOf, 1, {}, {},
         [](S s, E e) { return s.layerCount == 2 && e.GetLayer() == 0 && MapOf(s, 1) == "$trackenvmap"; }},
        {"Layer up", MoveLayerUp, BodyOf, 2, {}, {},
         [](S s, E e) { return MapOf(s, 1) == "$trackenvmap" && MapOf(s, 2) == "$cubemap1" && e.GetLayer() == 1; }},
        {"Layer down", MoveLayerDown, BodyOf, 0, {}, {},
         [](S s, E e) { return MapOf(s, 0) == "$cubemap1" && MapOf(s, 1) == "$cubemap0" && e.GetLayer() == 1; }},
        {"Blend function", ChooseBlendFunction, BodyOf, 2, {"Dest color", "One (1)"},
         {{0, "One (1)"}, {1, "Zero (0)"}},
         [](S s, E) {
             return s.layer[2].blendSrc == GL_ONE && s.layer[2].blendDst == GL_ZERO && !(s.layer[2].flags & DSL_BLEND);
         }},
        {"No blend func", SetNoBlendFunction, BodyOf, 1, {}, {},
         [](S s, E) { return !(s.layer[1].flags & DSL_BLEND); }},
        {"Texture env", ChooseTextureEnvironment, BodyOf, 2, {"Replace"}, {{0, "Add"}, {1, "Dot3 RGB"}},
         [](S s, E) { return s.layer[2].texEnv == GL_ADD && s.layer[2].combineRGB != (unsigned)GL_DOT3_RGB_ARB; }},
        {"Texture env combiner", ChooseTextureEnvironment, BodyOf, 2, {"Replace"},
         {{0, "Combiner ->"}, {1, "Dot3 RGB"}},
         [](S s, E) {
             return s.layer[2].texEnv == GL_COMBINE_ARB && s.layer[2].combineRGB == (unsigned)GL_DOT3_RGB_ARB;
         }},
        {"Map", ChooseMap, BodyOf, 0, {"$cubemap0"}, {{0, "$tracksunmap"}},
         [](S s, E) { return MapOf(s, 0) == "$tracksunmap"; }},
        {"Filtering", ChooseFiltering, BodyOf, 0, {"Off", "Linear", "Linear"}, {{0, "On"}, {2, "Lin, mip L"}},
         [](S s, E) { return (s.layer[0].flags & DSL_MIPMAP) && s.layer[0].minFilter == GL_LINEAR_MIPMAP_LINEAR; }},
        {"Depth", ChooseDepth, BodyOf, 0, {"Less or equal", "On"}, {{0, "Always"}, {1, "Off"}},
         [](S s, E) { return (s.layer[0].flags & DSL_DEPTH_TEST_OFF) && !(s.layer[0].flags & DSL_DEPTH_WRITE); }},
        {"Alpha test", ChooseAlphaTest, BodyOf, 1, {"Greater", "8"}, {{0, "Less"}, {1, "128"}},
         [](S s, E) { return s.layer[1].alphaFunc == GL_LESS && Near(s.layer[1].alphaRef, 128 / 255.0f); }},
        {"Texgen", ChooseTexgen, BodyOf, 2, {"Reflection", "Off", "Off", "Off"}, {{0, "Off"}, {3, "Sphere map"}},
         [](S s, E) { return s.layer[2].texGen[0] == 0 && s.layer[2].texGen[3] == GL_SPHERE_MAP; }},
        {"Texture scale", ChooseTextureScale, BodyOf, 1, {"1.50", "1.00"}, {{0, "4.00"}, {1, "1.37"}},
         [](S s, E) { return s.layer[1].texScale[0] == 4.0f && Near(s.layer[1].texScale[1], 1.37f); }},
        {"Material", ChooseMaterial, BodyOf, 0, {"40", "0.90"}, {{0, "80"}, {4, "0.25"}},
         [](S s, E) { return s.layer[0].shininess == 80 && Near(s.layer[0].emission[0], 0.25f); }},
    };
    ScriptedChooser chooser;
    for (const OperationCase &c : cases) {
        SCOPED_TRACE(c.name);
        DShader *shader = c.shader(*this);
        ASSERT_TRUE(session.Select(shader, c.layer));
        const DShaderState before = Now(shader);
        const int steps = session.Document().GetUndoCount();

        // An operation that asks: what it preselects, and Cancel.
        if (!c.preselected.empty()) {
            chooser.ok = false;
            chooser.asked = 0;
            c.run(session, chooser);
            EXPECT_EQ(chooser.asked, 1);
            for (size_t i = 0; i < c.preselected.size(); i++)
                EXPECT_EQ(i < chooser.preselected.size() ? chooser.preselected[i] : "", c.preselected[i])
                    << "column " << i;
            EXPECT_EQ(session.Document().GetUndoCount(), steps) << "Cancel changes nothing";
            EXPECT_TRUE(Now(shader).SameAs(before));
        }

        chooser.ok = true;
        chooser.picks = c.picks;
        c.run(session, chooser);
        EXPECT_TRUE(c.chosen(Now(shader), session));
        EXPECT_EQ(session.Document().GetUndoCount(), steps + 1) << "one step";
        ASSERT_TRUE(session.Save());
        DShaderState read;
        const std::string group = std::string("shader_") + (shader == Body() ? "body" : "tyre");
        ASSERT_TRUE(DReadShaderState(testfs::ReadFile(PATH), group.c_str(), read));
        EXPECT_TRUE(read.SameAs(Now(shader))) << testfs::ReadFile(PATH);

        ASSERT_TRUE(session.Undo());
        EXPECT_TRUE(Now(shader).SameAs(before));
        EXPECT_LT(session.GetLayer(), shader->layerCount);
        ASSERT_TRUE(session.Save());
        EXPECT_EQ(testfs::ReadFile(PATH), original) << "undone back to the file's bytes";
    }
}

// Choosing the edited shader lists the file's shaders and selects the chosen one at layer 0;
// it is no edit.
TEST_F(Operations, ShaderChoiceSelects)
{
    ScriptedChooser chooser;
    ASSERT_TRUE(session.Select(Body(), 2));
    chooser.picks = {{0, "models/tyre"}};
    ChooseShader(session, chooser);
    EXPECT_EQ(chooser.preselected, std::vector<std::string>{"models/body"});
    EXPECT_EQ(session.GetShader(), Tyre());
    EXPECT_EQ(session.GetLayer(), 0);
    EXPECT_FALSE(session.Document().CanUndo());
}

// The limits of the layer structure: no ninth layer, the only layer stays, the first cannot
// move up nor the last down; each says why and changes nothing.
TEST_F(Operations, LayerStructureLimits)
{
    ScriptedChooser chooser;
    QLogHold quiet;
    struct
    {
        const char *name;
        OperationFunction run;
        int layers, layer;
        const char *status; // what the status line says, or none (a warning)
    } cases[] = {
        {"ninth layer", AddLayer, 8, 7, nullptr},
        {"only layer", DeleteLayer, 1, 0, nullptr},
        {"first up", MoveLayerUp, 3, 0, "Layer 1 is the first layer already; it cannot move up"},
        {"last down", MoveLayerDown, 3, 2, "Layer 3 is the last layer already; it cannot move down"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(session.Select(Body(), 0));
        DShaderState s = Now(Body());
        for (int i = s.layerCount; i < c.layers; i++)
            CopyLayer(s, 0, i);
        s.layerCount = c.layers;
        ASSERT_TRUE(session.Commit(s, "setup"));
        ASSERT_TRUE(session.SelectLayer(c.layer));
        const int steps = session.Document().GetUndoCount();
        told.status.clear();
        c.run(session, chooser);
        EXPECT_EQ(session.Document().GetUndoCount(), steps);
        EXPECT_EQ(Body()->layerCount, c.layers);
        EXPECT_EQ(session.GetLayer(), c.layer);
        if (c.status) {
            EXPECT_EQ(told.status, c.status);
        }
        while (session.Document().CanUndo())
            session.Undo();
    }
}

// Map: the pictures beside the shader file are offered; "Browse..." names a picture elsewhere
// by its path from the shader file's folder.
TEST_F(Operations, MapListsPicturesAndNamesBrowsedOnes)
{
    ASSERT_TRUE(testfs::WriteFile("models/paint.tga", testfs::SolidTGA(2, 2, 200, 0, 0)));
    ASSERT_TRUE(testfs::WriteFile("models/notes.txt", "not a picture"));
    ASSERT_TRUE(testfs::MakeDir("images"));
    ScriptedChooser chooser;
    struct Labels : Chooser
    {
        std::vector<std::string> seen;
        bool Choose(const char *, const char *, int, ChooserColumn **columns) override
        {
            for (int e = 0; e < columns[0]->count; e++)
                seen.push_back(columns[0]->labels[e]);
            return false;
        }
        bool ChooseFile(const char *, const char *, const char *, std::string &) override { return false; }
    } labels;
    ASSERT_TRUE(session.Select(Body(), 0));
    ChooseMap(session, labels);
    const std::vector<std::string> offered = {"paint.tga",   "$cubemap0",   "$trackenvmap",
                                              "$cubemap1",   "$tracksunmap", "Browse..."};
    EXPECT_EQ(labels.seen, offered);

    chooser.picks = {{0, "Browse..."}};
    chooser.file = ""; // the file dialog cancelled
    ChooseMap(session, chooser);
    EXPECT_FALSE(session.Document().CanUndo());
    chooser.file = dir + "/images/$cubemap1";
    ChooseMap(session, chooser);
    EXPECT_EQ(MapOf(Now(Body()), 0), "../images/$cubemap1");
}

// The panel's table: every operation once, under the labels the buttons show.
TEST(OperationTable, LabelsAndModes)
{
    int global = 0, layer = 0, none = 0;
    const Operation *g = OperationsOf(OPERATIONS_GLOBAL, global);
    const Operation *l = OperationsOf(OPERATIONS_LAYER, layer);
    EXPECT_EQ(OperationsOf(2, none), nullptr);
    EXPECT_EQ(none, 0);
    ASSERT_EQ(global, 8);
    ASSERT_EQ(layer, 10);
    EXPECT_STREQ(g[3].label, "Shader...");
    EXPECT_EQ(g[3].run, ChooseShader);
    EXPECT_STREQ(l[3].label, "Map...");
    EXPECT_EQ(l[3].run, ChooseMap);
    std::vector<OperationFunction> all;
    for (int i = 0; i < global; i++)
        all.push_back(g[i].run);
    for (int i = 0; i < layer; i++)
        all.push_back(l[i].run);
    for (size_t i = 0; i < all.size(); i++)
        for (size_t k = i + 1; k < all.size(); k++)
            EXPECT_NE(all[i], all[k]) << i << " and " << k;
}

} // namespace
