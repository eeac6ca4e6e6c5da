// The pass planner: turns a shader's layers into drawing passes for a number of texture units,
// without touching OpenGL. A layer joins the pass before it (on the next unit) only when every
// check of the join table lets it; the first layer of a pass sets the pass's framebuffer state.
#ifndef RENDER_PASSPLAN_H
#define RENDER_PASSPLAN_H

#include "render/shader.h"

// Why a layer began a new pass instead of joining the one before it.
enum DJoinRefusal
{
    DJR_NONE = 0,       // joined (or the shader's first layer)
    DJR_BLEND,          // the layer blends with the framebuffer
    DJR_ALPHA,          // another alpha function or reference
    DJR_DEPTH_FUNC,     // another depth function
    DJR_DEPTH_TEST,     // depth test on in one, off in the other
    DJR_SHININESS,      // another shininess
    DJR_UNITS,          // no texture unit left
    DJR_SINGLE_PASS,    // drawing one pass per layer
};

// One pass: layers first .. first + units - 1 on units 0 .. units - 1, drawn with the
// framebuffer state of layer first, except that a pass of several layers does not blend.
struct DPass
{
    int first;
    int units;
    DJoinRefusal startedBy; // why layer first did not join the previous pass
    // The pass's state, copied from layer first.
    bool blend;
    GLenum blendSrc, blendDst;
    GLenum alphaFunc; // GL_ALWAYS: no alpha test
    float alphaRef;
    GLenum depthFunc;
    bool depthTest;
    bool depthWrite;
    int shininess;
};

struct DPassPlan
{
    int passCount;
    DPass passes[DSHADER_MAX_LAYERS];
};

// The check that refuses a layer joining a pass begun by `first` that already uses
// unitsUsed of units texture units; DJR_NONE when it may join.
DJoinRefusal DCheckJoin(const DShaderLayer &first, const DShaderLayer &layer, int unitsUsed, int units);

// Plans the passes of the shader's drawn layers (layer count clamped to 0..8) for the number
// of units (below 1 counts as 1). With singlePass every layer is its own pass on unit 0.
void DPlanPasses(const DShader &shader, int units, bool singlePass, DPassPlan &plan);
// The same for the layers first .. end - 1 alone (clamped to the drawn layers), planned as if
// they were the whole shader; the passes keep the layers' own indices.
void DPlanLayers(const DShader &shader, int first, int end, int units, bool singlePass, DPassPlan &plan);

// Writes the plan into pass statistics: one entry per pass with its unit count.
void DPlanToStats(const DPassPlan &plan, DShaderStats &stats);

#endif
