// The pass planner: pure data, no OpenGL.
#include "render/passplan.h"

#include <cstring>

namespace {

struct JoinContext
{
    const DShaderLayer &first;
    const DShaderLayer &layer;
    int unitsUsed;
    int units;
};

// Every condition under which a layer must start its own pass, in the order they are checked.
// All of them are looked at before anything is set up, so a refused layer changes nothing.
struct JoinCheck
{
    DJoinRefusal reason;
    bool (*refuses)(const JoinContext &c);
};

const JoinCheck kJoinChecks[] = {
    {DJR_UNITS, [](const JoinContext &c) { return c.unitsUsed >= c.units; }},
    {DJR_BLEND, [](const JoinContext &c) { return (c.layer.flags & DSL_BLEND) != 0; }},
    {DJR_ALPHA,
     [](const JoinContext &c) {
         return c.layer.alphaFunc != c.first.alphaFunc ||
                (c.layer.alphaFunc != GL_ALWAYS && c.layer.alphaRef != c.first.alphaRef);
     }},
    {DJR_DEPTH_FUNC, [](const JoinContext &c) { return c.layer.depthFunc != c.first.depthFunc; }},
    {DJR_DEPTH_TEST,
     [](const JoinContext &c) {
         return (c.layer.flags & DSL_DEPTH_TEST_OFF) != (c.first.flags & DSL_DEPTH_TEST_OFF);
     }},
    {DJR_SHININESS, [](const JoinContext &c) { return c.layer.shininess != c.first.shininess; }},
};

void BeginPass(DPassPlan &plan, const DShader &shader, int i, DJoinRefusal why)
{
    const DShaderLayer &l = shader.layer[i];
    DPass &p = plan.passes[plan.passCount++];
    p.first = i;
    p.units = 1;
    p.startedBy = why;
    p.blend = (l.flags & DSL_BLEND) != 0;
    p.blendSrc = l.blendSrc;
    p.blendDst = l.blendDst;
    p.alphaFunc = l.alphaFunc;
    p.alphaRef = l.alphaRef;
    p.depthFunc = l.depthFunc;
    p.depthTest = !(l.flags & DSL_DEPTH_TEST_OFF);
    p.depthWrite = (l.flags & DSL_DEPTH_WRITE) != 0;
    p.shininess = l.shininess;
}

} // namespace

DJoinRefusal DCheckJoin(const DShaderLayer &first, const DShaderLayer &layer, int unitsUsed, int units)
{
    JoinContext c{first, layer, unitsUsed, units};
    for (const JoinCheck &check : kJoinChecks)
        if (check.refuses(c))
            return check.reason;
    return DJR_NONE;
}

void DPlanPasses(const DShader &shader, int units, bool singlePass, DPassPlan &plan)
{
    DPlanLayers(shader, 0, shader.layerCount, units, singlePass, plan);
}

void DPlanLayers(const DShader &shader, int first, int end, int units, bool singlePass, DPassPlan &plan)
{
    plan.passCount = 0;
    int n = shader.layerCount;
    if (n > DSHADER_MAX_LAYERS)
        n = DSHADER_MAX_LAYERS;
    if (end > n)
        end = n;
    if (first < 0)
        first = 0;
    if (units < 1)
        units = 1;
    for (int i = first; i < end; i++)
    {
        if (plan.passCount == 0)
        {
            BeginPass(plan, shader, i, DJR_NONE);
            continue;
        }
        DPass &cur = plan.passes[plan.passCount - 1];
        DJoinRefusal why =
            singlePass ? DJR_SINGLE_PASS : DCheckJoin(shader.layer[cur.first], shader.layer[i], cur.units, units);
        if (why == DJR_NONE)
        {
            // A pass of several layers is drawn without framebuffer blending: the joiner
            // combines with the units below it instead. A pass of one layer blends as it says.
            cur.units++;
            cur.blend = false;
        }
        else
            BeginPass(plan, shader, i, why);
    }
}

void DPlanToStats(const DPassPlan &plan, DShaderStats &stats)
{
    memset(&stats, 0, sizeof(stats));
    for (int p = 0; p < plan.passCount && p < DSHADER_MAX_PASSES; p++)
        stats.units[stats.passes++] = plan.passes[p].units;
}
