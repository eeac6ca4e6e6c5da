// The pass planner without a display: shaders as tables of layer changes, and the passes
// (units per pass and why each pass began) they must give.
#include "render/passplan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Change = std::function<void(DShaderLayer &)>;

void Blend(DShaderLayer &l)
{
    l.flags |= DSL_BLEND;
    l.blendSrc = GL_ONE;
    l.blendDst = GL_ONE;
}
void Keep(DShaderLayer &) {}

struct Case
{
    const char *what;
    int units;
    bool singlePass;
    std::vector<Change> layers;          // one change per layer, on a default layer
    std::vector<int> passUnits;          // units of each pass
    std::vector<DJoinRefusal> startedBy; // why each pass after the first began
};

TEST(PassPlan, LayersJoinOnlyWhenEveryCheckAllows)
{
    auto alpha = [](GLenum f, float ref) { return [=](DShaderLayer &l) { l.alphaFunc = f, l.alphaRef = ref; }; };
    auto depthFunc = [](DShaderLayer &l) { l.depthFunc = GL_LESS; };
    auto depthOff = [](DShaderLayer &l) { l.flags |= DSL_DEPTH_TEST_OFF; };
    auto shiny = [](DShaderLayer &l) { l.shininess = 30; };
    auto noWrite = [](DShaderLayer &l) { l.flags &= ~(uint32_t)DSL_DEPTH_WRITE; };
    const Case cases[] = {
        {"no layers", 4, false, {}, {}, {}},
        {"three alike on four units", 4, false, {Keep, Keep, Keep}, {3}, {}},
        {"loaded from a file: later layers blend", 4, false, {Keep, Blend, Blend}, {1, 1, 1},
         {DJR_BLEND, DJR_BLEND}},
        {"a blending first layer takes joiners", 4, false, {Blend, Keep, Keep}, {3}, {}},
        {"more layers than units", 2, false, {Keep, Keep, Keep, Keep, Keep}, {2, 2, 1}, {DJR_UNITS, DJR_UNITS}},
        {"one unit", 1, false, {Keep, Keep}, {1, 1}, {DJR_UNITS}},
        {"units below 1 count as 1", 0, false, {Keep, Keep}, {1, 1}, {DJR_UNITS}},
        {"single pass", 4, true, {Keep, Keep, Keep}, {1, 1, 1}, {DJR_SINGLE_PASS, DJR_SINGLE_PASS}},
        {"alpha function", 4, false, {Keep, alpha(GL_GREATER, 0)}, {1, 1}, {DJR_ALPHA}},
        {"alpha reference", 4, false, {alpha(GL_GREATER, 0.5f), alpha(GL_GREATER, 0.25f)}, {1, 1}, {DJR_ALPHA}},
        {"same alpha test joins", 4, false, {alpha(GL_GREATER, 0.5f), alpha(GL_GREATER, 0.5f)}, {2}, {}},
        {"reference ignored without a test", 4, false, {alpha(GL_ALWAYS, 0.5f), alpha(GL_ALWAYS, 0)}, {2}, {}},
        {"depth function", 4, false, {Keep, depthFunc}, {1, 1}, {DJR_DEPTH_FUNC}},
        {"depth test off in the joiner", 4, false, {Keep, depthOff}, {1, 1}, {DJR_DEPTH_TEST}},
        {"depth test off in both", 4, false, {depthOff, depthOff}, {2}, {}},
        {"shininess", 4, false, {Keep, shiny}, {1, 1}, {DJR_SHININESS}},
        {"depth writes do not split", 4, false, {Keep, noWrite}, {2}, {}},
        {"blend checked before alpha", 4, false,
         {Keep, [&](DShaderLayer &l) { Blend(l), l.alphaFunc = GL_GREATER; }}, {1, 1}, {DJR_BLEND}},
        {"mixed", 3, false, {Keep, Keep, Blend, Keep, shiny, shiny, shiny, shiny}, {2, 2, 3, 1},
         {DJR_BLEND, DJR_SHININESS, DJR_UNITS}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        DShader s;
        s.layerCount = (int)c.layers.size();
        for (size_t i = 0; i < c.layers.size(); i++)
            c.layers[i](s.layer[i]);
        DPassPlan plan;
        DPlanPasses(s, c.units, c.singlePass, plan);
        std::vector<int> units;
        std::vector<DJoinRefusal> why;
        int next = 0;
        for (int p = 0; p < plan.passCount; p++)
        {
            EXPECT_EQ(plan.passes[p].first, next); // passes cover the layers in order
            next += plan.passes[p].units;
            units.push_back(plan.passes[p].units);
            if (p > 0)
                why.push_back(plan.passes[p].startedBy);
        }
        EXPECT_EQ(next, s.layerCount);
        EXPECT_EQ(units, c.passUnits);
        EXPECT_EQ(why, c.startedBy);
    }
}

// A pass takes its framebuffer state from its first layer, whatever the joiners say, but a
// pass of several layers does not blend; the statistics list the passes' units.
TEST(PassPlan, PassStateComesFromTheFirstLayerAndFillsTheStatistics)
{
    DShader s;
    s.layerCount = 3;
    Blend(s.layer[0]);
    s.layer[0].alphaFunc = GL_GEQUAL;
    s.layer[0].alphaRef = 0.5f;
    s.layer[1].alphaFunc = GL_GEQUAL;
    s.layer[1].alphaRef = 0.5f;
    s.layer[1].flags &= ~(uint32_t)DSL_DEPTH_WRITE;
    s.layer[2].shininess = 12;
    DPassPlan plan;
    DPlanPasses(s, 4, false, plan);
    ASSERT_EQ(plan.passCount, 2);
    const DPass &p = plan.passes[0];
    EXPECT_FALSE(p.blend); // layer 1 joined
    EXPECT_EQ(p.blendSrc, (GLenum)GL_ONE);
    EXPECT_EQ(p.alphaFunc, (GLenum)GL_GEQUAL);
    EXPECT_EQ(p.alphaRef, 0.5f);
    EXPECT_TRUE(p.depthWrite);
    EXPECT_TRUE(p.depthTest);
    EXPECT_EQ(p.depthFunc, (GLenum)GL_LEQUAL);
    EXPECT_FALSE(plan.passes[1].blend);
    EXPECT_EQ(plan.passes[1].shininess, 12);
    // Alone in its pass, a blending layer blends.
    s.layerCount = 1;
    DPassPlan alone;
    DPlanPasses(s, 4, false, alone);
    ASSERT_EQ(alone.passCount, 1);
    EXPECT_TRUE(alone.passes[0].blend);
    s.layerCount = 3;
    EXPECT_EQ(plan.passes[1].startedBy, DJR_ALPHA);

    DShaderStats st;
    st.passes = 99;
    DPlanToStats(plan, st);
    EXPECT_EQ(st.passes, 2);
    EXPECT_EQ(st.units[0], 2);
    EXPECT_EQ(st.units[1], 1);

    s.layerCount = 12; // more than a shader holds: only the first eight are planned
    DPlanPasses(s, 16, false, plan);
    int layers = 0;
    for (int i = 0; i < plan.passCount; i++)
        layers += plan.passes[i].units;
    EXPECT_EQ(layers, DSHADER_MAX_LAYERS);
}

// A range of layers is planned as the same layers made into a shader of their own would be,
// the passes naming the layers by their own indices; ranges past the ends are cut to the layers.
TEST(PassPlan, LayerRangePlansAsThoseLayersAlone)
{
    DShader s;
    s.layerCount = 5;
    Blend(s.layer[1]);
    s.layer[2].shininess = 30;
    s.layer[3].alphaFunc = GL_GREATER;
    s.layer[3].alphaRef = 0.25f;
    struct Range
    {
        int first, end;
    };
    for (int units : {1, 2, 4})
        for (bool single : {false, true})
            for (Range r : std::vector<Range>{{0, 5}, {1, 2}, {2, 5}, {3, 4}, {0, 3}, {4, 9}, {-2, 2}, {3, 3}, {4, 1}})
            {
                const int first = std::max(0, r.first), end = std::min(5, r.end);
                DShader alone;
                alone.layerCount = std::max(0, end - first);
                for (int i = 0; i < alone.layerCount; i++)
                    alone.layer[i] = s.layer[first + i];
                DPassPlan want, got;
                DPlanPasses(alone, units, single, want);
                DPlanLayers(s, r.first, r.end, units, single, got);
                const std::string what = "layers " + std::to_string(r.first) + ".." + std::to_string(r.end) + ", " +
                                         std::to_string(units) + " units" + (single ? ", single pass" : "");
                ASSERT_EQ(got.passCount, want.passCount) << what;
                for (int p = 0; p < want.passCount; p++)
                {
                    EXPECT_EQ(got.passes[p].first, want.passes[p].first + first) << what;
                    EXPECT_EQ(got.passes[p].units, want.passes[p].units) << what;
                    EXPECT_EQ(got.passes[p].startedBy, want.passes[p].startedBy) << what;
                    EXPECT_EQ(got.passes[p].blend, want.passes[p].blend) << what;
                    EXPECT_EQ(got.passes[p].shininess, want.passes[p].shininess) << what;
                }
            }
}

} // namespace
