// The multi-pass renderer. The pass planner decides the passes; every state change made while
// drawing them goes through the state cache (DPipe), so nothing is set that OpenGL already
// holds. The overlays push and pop the attributes they change; the sky projection is the only
// direct call. Test builds compare the cache with OpenGL after every pass (DPipe::Check).
#include "render/renderer.h"

#include <cstdio>
#include <cstring>

#include "render/camera.h"
#include "render/geobbuffers.h"
#include "render/geode.h"
#include "render/passplan.h"
#include "render/pipe.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
#include "vireo/gl.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/xwindow.h"

static DRenderer *gRenderer = nullptr;

DRenderer *DGetRenderer()
{
    return gRenderer;
}

void DSetRenderer(DRenderer *renderer)
{
    gRenderer = renderer;
}

DRenderer::DRenderer()
    : flags(DRF_PAINT_TRIANGLES | DRF_USE_ENVMAPS), forcedSinglePass(false), camera(nullptr), context(nullptr),
      buffersWanted(true), buffersAvailable(false), arrayBuffer(0), elementBuffer(0), vertexSource(nullptr),
      normalSource(nullptr), texCoordSource(nullptr), colorSource(nullptr), indexSource(nullptr),
      primitive(GL_TRIANGLES), arrays(), pipe(nullptr), drawStats(nullptr)
{
    for (int i = 0; i < MAX_CUBEMAPS; i++)
        cubeMaps[i] = new DCubeMap;
    for (int i = 0; i < 16; i++)
        viewMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

DRenderer::~DRenderer()
{
    if (gRenderer == this)
        gRenderer = nullptr;
    for (int i = 0; i < MAX_CUBEMAPS; i++)
    {
        delete cubeMaps[i];
        cubeMaps[i] = nullptr;
    }
    delete drawStats;
    drawStats = nullptr;
}

int DRenderer::GetUnitCount() const
{
    return pipe ? pipe->GetTextureUnits() : 1;
}

void DRenderer::SetPipe(DPipe *p)
{
    pipe = p;
    forcedSinglePass = false;
    flags &= ~(uint32_t)DRF_SINGLE_PASS;

    QGLContext *ctx = context ? context : QGLContext::GetCurrent();
    if (ctx)
        ctx->Select(nullptr, 0);

    // Without a context nothing can be promised: treat it like a driver without the extensions.
    bool combine = ctx && ctx->HasExtension(GLEXT_TEXENV_COMBINE);
    bool dot3 = ctx && ctx->HasExtension(GLEXT_TEXENV_DOT3);
    // Unit switching needs the multitexture entry points; without them only unit 0 exists.
    bool switching = dglActiveTextureARB && dglClientActiveTextureARB;
    int units = switching ? GetUnitCount() : 1;
    buffersAvailable = ctx && ctx->HasExtension(GLEXT_VERTEX_BUFFER) && DPipe::HasBufferObjects();

    if (!combine)
        QWarn("DRenderer: no ARB_texture_env_combine extension");
    else if (!dot3)
        QWarn("DRenderer: no ARB_texture_env_dot3 extension");
    else if (units < 2)
        QWarn("DRenderer: just 1 texture unit");
    else
        return;

    QWarn("DRenderer: reverting back to single pass (no multitexture)");
    forcedSinglePass = true;
    flags |= DRF_SINGLE_PASS;
}

bool DRenderer::ReadOptions(QInfo *info, const char *group)
{
    // The first two cube maps get their pictures here ("cubemap0", "cubemap1" or the gradient).
    DLoadCubeMaps(this, info, group);
    if (!info)
        return true;
    if (!group)
        group = "";
    struct Option
    {
        const char *key;
        int def;
        uint32_t flag;
    };
    static const Option options[] = {
        {"paint.wireframe", 0, DRF_PAINT_WIREFRAME}, {"paint.normals", 0, DRF_PAINT_NORMALS},
        {"paint.triangles", 1, DRF_PAINT_TRIANGLES}, {"use_array_elements", 0, DRF_USE_ARRAY_ELEMENTS},
        {"single_pass", 0, DRF_SINGLE_PASS},         {"use_envmaps", 1, DRF_USE_ENVMAPS},
    };
    char path[512];
    for (const Option &o : options)
    {
        snprintf(path, sizeof(path), "%s.%s", group, o.key);
        if (info->GetInt(path, o.def) != 0)
            flags |= o.flag;
        else
            flags &= ~o.flag;
    }
    if (forcedSinglePass)
        flags |= DRF_SINGLE_PASS;
    return true;
}

void DRenderer::EnsureDrawStats()
{
    if (!drawStats)
    {
        drawStats = new DDrawStats;
        drawStats->triangles = 0;
        drawStats->renderCalls = 0;
    }
}

void DRenderer::BeginFrame()
{
    glShadeModel(GL_SMOOTH);
    // The context the caller handed over; without one, the current context.
    QGLContext *ctx = context ? context : QGLContext::GetCurrent();
    if (ctx)
        ctx->SetSeparateSpecular(true);
    if (pipe)
        pipe->Sync();
    if (drawStats)
    {
        drawStats->triangles = 0;
        drawStats->renderCalls = 0;
    }
}

void DRenderer::SetCamera(DCamera *cam)
{
    camera = cam;
    if (camera && pipe)
        camera->InstallState(pipe);
}

// Whether one of the shader's layers first .. end - 1 generates texture coordinates (from
// normals).
static bool GeneratesCoords(const DShader *shader, int first, int end)
{
    int n = shader->layerCount < DSHADER_MAX_LAYERS ? shader->layerCount : DSHADER_MAX_LAYERS;
    for (int i = first < 0 ? 0 : first; i < n && i < end; i++)
    {
        const DShaderLayer &l = shader->layer[i];
        if (l.texture && l.texture->IsCubeMap() && (l.texGen[0] | l.texGen[1] | l.texGen[2] | l.texGen[3]))
            return true;
    }
    return false;
}

void DRenderer::Render(DShaderRender *queue, const DDrawOptions &options)
{
    if (!queue)
        return;
    if (!pipe)
    {
        glMatrixMode(GL_MODELVIEW);
        QWarn("DRenderer:Render(); no pipe yet");
        return;
    }
    pipe->MatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewMatrix);

    for (int n = 0; n < queue->GetItemCount(); n++)
    {
        DRenderItem *item = queue->GetItem(n);
        if (!item || !item->geob || !item->shader)
            continue;
        DGeob *geob = item->geob;
        DShader *shader = item->shader;
        if ((geob->flags & DGF_HIDDEN) || (options.only && shader != options.only))
            continue;
        const bool ranged = shader == options.ranged;
        const int first = ranged ? options.firstLayer : 0;
        const int end = ranged ? options.endLayer : shader->layerCount;
        if (shader->stats && !ranged)
            memset(shader->stats, 0, sizeof(*shader->stats));

        const DCamera *cam = options.camera ? options.camera : camera;
        bool sky = (shader->flags & DSHADER_SKY) && cam;
        if (sky)
        {
            pipe->MatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadMatrixf(cam->GetSkyProjection());
        }

        SetupGeob(shader, geob);

        pipe->EnableVertexArray();
        pipe->VertexPointer(arrayBuffer, vertexSource);
        // Normals matter to lighting and to generated coordinates only.
        if (arrays.normals && (pipe->IsEnabled(DPE_LIGHTING) || GeneratesCoords(shader, first, end)))
        {
            pipe->EnableNormalArray();
            pipe->NormalPointer(arrayBuffer, normalSource);
        }
        else
            pipe->DisableNormalArray();

        bool unlit = pipe->IsEnabled(DPE_LIGHTING) && (!arrays.normals || arrays.colors);
        if (unlit)
            pipe->Disable(DPC_LIGHTING);

        if (flags & DRF_PAINT_TRIANGLES)
            RenderPasses(shader, first, end);

        if (unlit)
            pipe->Enable(DPC_LIGHTING);
        pipe->DisableCubeMap();
        if (arrays.colors)
            glColor3ub(255, 255, 255);

        const uint32_t overlays = flags & options.overlays;
        if (overlays & DRF_PAINT_WIREFRAME)
        {
            PaintWireframe();
            pipe->Check("the wireframe overlay");
        }
        if (overlays & DRF_PAINT_NORMALS)
        {
            PaintNormals();
            pipe->Check("the normals overlay");
        }

        if (sky)
        {
            pipe->MatrixMode(GL_PROJECTION);
            glPopMatrix();
        }
    }

    ResetTextureUnits();
    pipe->MatrixMode(GL_MODELVIEW);
    pipe->Enable(DPC_DEPTH_WRITE);
    pipe->Disable(DPC_ALPHA_TEST);
}

void DRenderer::SetupGeob(DShader *shader, DGeob *geob)
{
    if (shader->flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT))
    {
        pipe->Enable(DPC_CULL_FACE);
        pipe->CullFace((shader->flags & DSHADER_CULL_BACK) ? GL_BACK : GL_FRONT);
    }
    else
        pipe->Disable(DPC_CULL_FACE);

    if (shader->flags & DSHADER_FOG)
        pipe->Enable(DPC_FOG);
    else
        pipe->Disable(DPC_FOG);
    // The depth test is part of each pass's state (SetupPassState); the overlays set their own.

    primitive = GL_TRIANGLES;
    arrays = DUsableArrays(*geob);

    // Buffer objects, uploaded on the first draw and again when the arrays changed since (the
    // counts, or the positions and other values in place); client memory when they are off or
    // refused.
    DGeobBuffers *b = nullptr;
    if (IsUsingBufferObjects() && arrays.indexCount > 0)
    {
        b = geob->buffers;
        if (b && DGeobBuffersStale(*b, *geob))
        {
            geob->ReleaseBuffers();
            b = nullptr;
        }
        // Names freed here or anywhere else (a geob scaled or its arrays freed) may come back
        // from the upload: the cache must not take the new buffers for bindings it already made.
        if (seenBufferDeletions != DGeobBufferDeletions())
        {
            pipe->ForgetBuffers();
            seenBufferDeletions = DGeobBufferDeletions();
        }
        if (!b)
            b = geob->buffers = DUploadGeobBuffers(*geob);
    }
    if (b)
    {
        auto at = [](size_t offset) { return (const void *)(uintptr_t)offset; };
        arrayBuffer = b->arrays;
        elementBuffer = b->elements;
        vertexSource = at(0);
        normalSource = arrays.normals ? at(b->normalOffset) : nullptr;
        texCoordSource = arrays.texCoords ? at(b->texCoordOffset) : nullptr;
        colorSource = arrays.colors ? at(b->colorOffset) : nullptr;
        indexSource = at(0);
    }
    else
    {
        arrayBuffer = elementBuffer = 0;
        vertexSource = arrays.vertices;
        normalSource = arrays.normals;
        texCoordSource = arrays.texCoords;
        colorSource = arrays.colors;
        indexSource = arrays.indices;
    }
    pipe->BindElementBuffer(elementBuffer);
}

void DRenderer::SetupPassState(const DPass &p, const DShaderLayer *l)
{
    if (p.blend)
    {
        pipe->BlendFunc(p.blendSrc, p.blendDst);
        pipe->Enable(DPC_BLEND);
    }
    else
        pipe->Disable(DPC_BLEND);

    if (p.alphaFunc == GL_ALWAYS)
        pipe->Disable(DPC_ALPHA_TEST);
    else
    {
        pipe->AlphaFunc(p.alphaFunc, p.alphaRef);
        pipe->Enable(DPC_ALPHA_TEST);
    }

    pipe->DepthFunc(p.depthFunc);
    if (p.depthTest)
        pipe->Enable(DPC_DEPTH_TEST);
    else
        pipe->Disable(DPC_DEPTH_TEST);
    if (p.depthWrite)
        pipe->Enable(DPC_DEPTH_WRITE);
    else
        pipe->Disable(DPC_DEPTH_WRITE);

    pipe->Shininess(p.shininess);
    // The pass is lit with the material colours of its first layer.
    pipe->SetAmbient(l->ambient[0], l->ambient[1], l->ambient[2], l->ambient[3]);
    pipe->SetDiffuse(l->diffuse[0], l->diffuse[1], l->diffuse[2], l->diffuse[3]);
    pipe->SetSpecular(l->specular[0], l->specular[1], l->specular[2], l->specular[3]);
    pipe->SetEmission(l->emission[0], l->emission[1], l->emission[2], l->emission[3]);
}

// out = a * b, column-major 4x4.
static void MulMatrix(const float *a, const float *b, float *out)
{
    for (int c = 0; c < 4; c++)
        for (int r = 0; r < 4; r++)
        {
            float v = 0;
            for (int k = 0; k < 4; k++)
                v += a[k * 4 + r] * b[c * 4 + k];
            out[c * 4 + r] = v;
        }
}

void DRenderer::SetupUnit(const DShaderLayer *l)
{
    DTexture *tex = l->texture;
    bool cube = tex && tex->IsCubeMap();

    // Texture matrix: the layer's scale (the q scale only takes part in the test); for a cube
    // map, then the view's rotation transposed (its inverse) and a mirror in x, which turn the
    // generated eye-space vectors back into the world's orientation.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (l->texScale[0] != 1.0f || l->texScale[1] != 1.0f || l->texScale[2] != 1.0f || l->texScale[3] != 1.0f)
    {
        m[0] = l->texScale[0];
        m[5] = l->texScale[1];
        m[10] = l->texScale[2];
    }
    if (cube)
    {
        float v[16];
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                v[c * 4 + r] = viewMatrix[r * 4 + c];
        v[3] = v[7] = v[11] = 0.0f; // the transposed translation
        v[0] = -v[0], v[1] = -v[1], v[2] = -v[2], v[3] = -v[3]; // times scale(-1, 1, 1)
        float out[16];
        MulMatrix(m, v, out);
        memcpy(m, out, sizeof(m));
    }
    pipe->LoadTextureMatrix(m);

    // Coordinate generation takes effect on cube-map layers only.
    for (int k = 0; k < 4; k++)
    {
        GLenum mode = cube ? l->texGen[k] : 0;
        if (mode == 0)
            pipe->Disable(DPC_TEXGEN_S + k);
        else if (mode == GL_SPHERE_MAP || mode == GL_NORMAL_MAP || mode == GL_REFLECTION_MAP)
        {
            pipe->TexGenMode(k, mode);
            pipe->Enable(DPC_TEXGEN_S + k);
        }
        else
            QWarn("DRenderer:SetupLayer(); texGen[%d]=%d unknown", k, (int)mode);
    }

    if (!tex)
    {
        // A layer whose map could not be resolved draws untextured on its unit.
        pipe->DisableTexture2D();
        pipe->DisableCubeMap();
    }
    else
    {
        // A cube map takes precedence over the unit's 2D texture, which is left as it is.
        if (cube)
        {
            pipe->EnableCubeMap();
            pipe->BindTexture(GL_TEXTURE_CUBE_MAP, tex->GetTexID());
        }
        else
        {
            pipe->EnableTexture2D();
            pipe->DisableCubeMap();
            pipe->BindTexture(tex->GetTarget(), tex->GetTexID());
        }
    }

    DTexEnv env;
    env.mode = l->texEnv;
    env.combineRGB = l->combineRGB;
    for (int i = 0; i < 3; i++)
    {
        env.source[i] = l->combineSrc[i];
        env.operand[i] = l->combineOp[i];
    }
    env.rgbScale = l->rgbScale;
    pipe->TexEnv(env);
}

void DRenderer::SetTexCoordArray()
{
    if (arrays.texCoords)
    {
        pipe->EnableTexCoordArray();
        pipe->TexCoordPointer(arrayBuffer, texCoordSource);
    }
    else
        pipe->DisableTexCoordArray();
}

void DRenderer::DrawElements()
{
    if (flags & DRF_USE_ARRAY_ELEMENTS)
    {
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < arrays.indexCount; i++)
            glArrayElement(arrays.indices[i]);
        glEnd();
    }
    else
        glDrawElements(primitive, arrays.indexCount, GL_UNSIGNED_SHORT, indexSource);
    if (drawStats)
    {
        drawStats->triangles += arrays.indexCount / 3;
        drawStats->renderCalls++;
    }
}

void DRenderer::RenderPasses(DShader *shader, int first, int end)
{
    bool single = (flags & DRF_SINGLE_PASS) != 0;
    int units = GetUnitCount();
    DPassPlan plan;
    DPlanLayers(*shader, first, end, single ? 1 : units, single, plan);
    // Single-pass drawing leaves the pass statistics alone: they describe the multi-pass plan of
    // the whole shader.
    if (!single && shader->stats && first == 0 && end == shader->layerCount)
        DPlanToStats(plan, *shader->stats);
    if (plan.passCount == 0)
        return;

    if (arrays.colors)
    {
        pipe->EnableColorArray();
        pipe->ColorPointer(arrayBuffer, colorSource);
    }
    else
        pipe->DisableColorArray();

    // Locking lets the driver keep the transformed vertices from one pass to the next.
    bool locked =
        plan.passCount > 1 && arrayBuffer == 0 && dglLockArraysEXT && dglUnlockArraysEXT && arrays.vertexCount > 0;
    if (locked)
        dglLockArraysEXT(0, arrays.vertexCount);

    // Coordinates once for the geob, on every unit a pass of it uses; none above.
    int used = 0;
    for (int p = 0; p < plan.passCount; p++)
        used = plan.passes[p].units > used ? plan.passes[p].units : used;
    for (int u = 0; u < units; u++)
    {
        if (u >= used && !(pipe->GetUnitFlags(u) & DPU_TEXCOORD_ARRAY))
            continue;
        pipe->SelectUnit(u);
        if (u < used)
            SetTexCoordArray();
        else
            pipe->DisableTexCoordArray();
    }

    for (int p = 0; p < plan.passCount; p++)
    {
        const DPass &pass = plan.passes[p];
        SetupPassState(pass, &shader->layer[pass.first]);
        for (int u = 0; u < pass.units; u++)
        {
            pipe->SelectUnit(u);
            SetupUnit(&shader->layer[pass.first + u]);
        }
        // Units above the pass's last add nothing: no texture left on from an earlier pass or
        // geob.
        for (int u = pass.units; u < units; u++)
        {
            if (pipe->GetUnitFlags(u) & (DPU_TEXTURE_2D | DPU_TEXTURE_CUBE))
            {
                pipe->SelectUnit(u);
                pipe->DisableTexture2D();
                pipe->DisableCubeMap();
            }
        }
        DrawElements();
        pipe->Check("a pass");
    }

    if (locked)
        dglUnlockArraysEXT();
}

void DRenderer::ResetTextureUnits()
{
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int units = GetUnitCount();
    for (int u = units - 1; u >= 0; u--)
    {
        pipe->SelectUnit(u);
        pipe->DisableTexture2D();
        pipe->DisableTexCoordArray();
        pipe->TexEnvMode(GL_MODULATE);
        pipe->DisableCubeMap();
        for (int k = 0; k < 4; k++)
            pipe->Disable(DPC_TEXGEN_S + k);
    }
    // Unit 0 is selected now; its texture matrix back to identity, and OpenGL's active and
    // client units on it for the drawing that follows.
    pipe->LoadTextureMatrix(identity);
    pipe->ApplyUnit();
}

// The wireframe and normals overlays draw plain white lines over the model: no lighting,
// texturing, alpha test, blending or depth test. The enables changed here are inside the
// pushed attributes, so the cache stays true after EndOverlay pops them.
void DRenderer::BeginOverlay()
{
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    int units = GetUnitCount();
    for (int u = 0; u < units; u++)
    {
        if (pipe->GetUnitFlags(u) & (DPU_TEXTURE_2D | DPU_TEXTURE_CUBE))
        {
            pipe->SelectUnit(u);
            pipe->ApplyUnit();
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_TEXTURE_CUBE_MAP);
        }
    }
    glDepthFunc(GL_LEQUAL);
    glColor3f(1.0f, 1.0f, 1.0f);
}

void DRenderer::EndOverlay()
{
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glPopAttrib();
}

void DRenderer::PaintWireframe()
{
    BeginOverlay();
    pipe->DisableColorArray();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    pipe->EnableVertexArray();
    if (arrays.indexCount > 0)
        glDrawElements(primitive, arrays.indexCount, GL_UNSIGNED_SHORT, indexSource);
    EndOverlay();
}

void DRenderer::PaintNormals()
{
    if (!arrays.normals)
        return;
    ResetTextureUnits();
    BeginOverlay();
    glBegin(GL_LINES);
    for (int v = 0; v < arrays.vertexCount; v++)
    {
        const float *p = arrays.vertices + 3 * v;
        const float *nv = arrays.normals + 3 * v;
        glArrayElement(v);
        glVertex3f(p[0] + 0.1f * nv[0], p[1] + 0.1f * nv[1], p[2] + 0.1f * nv[2]);
    }
    glEnd();
    EndOverlay();
}

// Leaves a neutral state for the 2D drawing of the widgets, through the cache so that it
// stays true.
void DRenderer::EndFrame()
{
    if (!pipe)
        return;
    ResetTextureUnits();
    pipe->TexEnvMode(GL_REPLACE);
    pipe->DisableVertexArray();
    pipe->DisableNormalArray();
    pipe->DisableColorArray();
    // Other drawing passes client memory: no buffer may stay bound.
    pipe->BindArrayBuffer(0);
    pipe->BindElementBuffer(0);
    pipe->Enable(DPC_DEPTH_WRITE);
    glColor3f(1.0f, 1.0f, 1.0f);
    pipe->SetDiffuse(1.0f, 1.0f, 1.0f, 1.0f);
    pipe->Disable(DPC_FOG);
    pipe->Disable(DPC_BLEND);
    pipe->Disable(DPC_DEPTH_TEST);
    pipe->Check("the frame");
}
