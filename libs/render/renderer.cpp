// The multi-pass renderer. Every state change made while drawing shaders goes through the
// state cache (DPipe), except the few calls that the cache has no record for (blend function,
// texture environment, texture parameters, matrices) and the end-of-frame reset, which the
// next BeginFrame repairs with Sync.
#include "render/renderer.h"

#include <cstdio>
#include <cstring>

#include "render/camera.h"
#include "render/extensions.h"
#include "render/geode.h"
#include "render/pipe.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "vireo/app.h"
#include "vireo/bc.h"
#include "vireo/canvas.h"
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
    : flags(DRF_PAINT_TRIANGLES | DRF_USE_ENVMAPS), forcedSinglePass(false), camera(nullptr),
      primitive(GL_TRIANGLES), indexCount(0), vertexCount(0), indices(nullptr), vertices(nullptr),
      normals(nullptr), texCoords(nullptr), colors(nullptr), pipe(nullptr), passUnit(0), drawStats(nullptr)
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
    if (!pipe)
        return 1;
    int n = pipe->GetTextureUnits();
    if (n < 1)
        return 1;
    if (n > MAX_UNITS)
        return MAX_UNITS;
    return n;
}

void DRenderer::SetPipe(DPipe *p)
{
    pipe = p;
    forcedSinglePass = false;
    flags &= ~(uint32_t)DRF_SINGLE_PASS;

    QGLContext *ctx = QGLContext::GetCurrent();
    if (ctx)
        ctx->Select(nullptr, 0);

    // Without a context nothing can be promised: treat it like a driver without the extensions.
    bool combine = ctx && ctx->HasExtension(GLEXT_TEXENV_COMBINE);
    bool dot3 = ctx && ctx->HasExtension(GLEXT_TEXENV_DOT3);
    // Unit switching needs the multitexture entry points; without them only unit 0 exists.
    bool switching = dglActiveTextureARB && dglClientActiveTextureARB;
    int units = switching ? GetUnitCount() : 1;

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
    // The context of the application's 3D view (or of its root window), found through the
    // window's canvas; without an application, the current context.
    QGLContext *ctx = nullptr;
    if (qapp)
    {
        QWindow *w = qapp->GetView();
        if (!w)
            w = qapp->GetShell();
        QCanvas *cv = w ? w->GetCanvas() : nullptr;
        ctx = cv ? cv->GetGLContext() : nullptr;
    }
    if (!ctx)
        ctx = QGLContext::GetCurrent();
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

void DRenderer::Render(DShaderRender *queue)
{
    if (!queue)
        return;
    glMatrixMode(GL_MODELVIEW);
    if (!pipe)
    {
        QWarn("DRenderer:Render(); no pipe yet");
        return;
    }
    // Keep the cache's matrix mode true to the direct call above.
    pipe->MatrixMode(GL_MODELVIEW);
    glGetFloatv(GL_MODELVIEW_MATRIX, viewMatrix);

    for (int n = 0; n < queue->GetItemCount(); n++)
    {
        DRenderItem *item = queue->GetItem(n);
        if (!item || !item->geob || !item->shader)
            continue;
        DGeob *geob = item->geob;
        DShader *shader = item->shader;
        if (geob->flags & DGF_HIDDEN)
            continue;
        if (shader->stats)
            memset(shader->stats, 0, sizeof(*shader->stats));

        bool sky = (shader->flags & DSHADER_SKY) && camera;
        if (sky)
        {
            pipe->MatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadMatrixf(camera->GetSkyProjection());
        }

        pipe->MatrixMode(GL_TEXTURE);
        passUnit = 0;
        SetupGeob(shader, geob);

        pipe->EnableVertexArray();
        glVertexPointer(3, GL_FLOAT, 0, vertices);
        if (normals)
        {
            pipe->EnableNormalArray();
            glNormalPointer(GL_FLOAT, 0, normals);
        }
        else
            pipe->DisableNormalArray();

        bool unlit = pipe->IsEnabled(DPE_LIGHTING) && (!normals || colors);
        if (unlit)
            pipe->Disable(DPC_LIGHTING);

        if (flags & DRF_PAINT_TRIANGLES)
        {
            if (flags & DRF_SINGLE_PASS)
                RenderSinglePass(shader);
            else
                RenderMultiPass(shader);
        }

        if (unlit)
            pipe->Enable(DPC_LIGHTING);
        pipe->DisableCubeMap();
        if (colors)
            glColor3ub(255, 255, 255);

        if (flags & DRF_PAINT_WIREFRAME)
            PaintWireframe();
        if (flags & DRF_PAINT_NORMALS)
            PaintNormals();

        if (sky)
        {
            pipe->MatrixMode(GL_PROJECTION);
            glPopMatrix();
        }
    }

    ResetTextureUnits();
    pipe->MatrixMode(GL_TEXTURE);
    glLoadIdentity();
    pipe->MatrixMode(GL_MODELVIEW);
    pipe->Enable(DPC_DEPTH_WRITE);
    pipe->Disable(DPC_ALPHA_TEST);
}

void DRenderer::SetupGeob(DShader *shader, DGeob *geob)
{
    if (shader->flags & (DSHADER_CULL_BACK | DSHADER_CULL_FRONT))
    {
        GLenum face = (shader->flags & DSHADER_CULL_BACK) ? GL_BACK : GL_FRONT;
        pipe->Enable(DPC_CULL_FACE);
        if (pipe->cullFace != face)
        {
            glCullFace(face);
            pipe->cullFace = face;
        }
    }
    else
        pipe->Disable(DPC_CULL_FACE);

    if (shader->flags & DSHADER_FOG)
        pipe->Enable(DPC_FOG);
    else
        pipe->Disable(DPC_FOG);

    // Layers switch the depth test on again unless they turn it off.
    pipe->Disable(DPC_DEPTH_TEST);

    primitive = GL_TRIANGLES;
    vertexCount = geob->vertexCount > 0 ? geob->vertexCount : 0;
    vertices = vertexCount ? geob->vertices : nullptr;
    // Without vertices there is nothing an index could point at.
    indexCount = (vertices && geob->indices && geob->indexCount > 0) ? geob->indexCount : 0;
    indices = indexCount ? geob->indices : nullptr;
    // A per-vertex array is used only when it covers every vertex.
    normals = (vertices && geob->normals && geob->normalCount >= vertexCount) ? geob->normals : nullptr;
    texCoords = (vertices && geob->tverts && geob->tvertCount >= vertexCount) ? geob->tverts : nullptr;
    colors = (vertices && geob->vcols && geob->vcolCount >= vertexCount) ? geob->vcols : nullptr;
}

int DRenderer::SetupLayer(DShaderLayer *l)
{
    bool joining = passUnit > 0;

    if (l->flags & DSL_BLEND)
    {
        if (joining)
            return 2;
        glBlendFunc(l->blendSrc, l->blendDst);
        pipe->Enable(DPC_BLEND);
    }
    else
        pipe->Disable(DPC_BLEND);

    if (joining && (l->alphaFunc != pipe->alphaFunc || l->alphaRef != pipe->alphaRef))
        return 2;
    if (l->alphaFunc == GL_ALWAYS)
        pipe->Disable(DPC_ALPHA_TEST);
    else
    {
        if (l->alphaFunc != pipe->alphaFunc || l->alphaRef != pipe->alphaRef)
        {
            glAlphaFunc(l->alphaFunc, l->alphaRef);
            pipe->alphaFunc = l->alphaFunc;
            pipe->alphaRef = l->alphaRef;
        }
        pipe->Enable(DPC_ALPHA_TEST);
    }

    if (l->depthFunc != pipe->depthFunc)
    {
        if (joining)
            return 2;
        glDepthFunc(l->depthFunc);
        pipe->depthFunc = l->depthFunc;
    }

    if (l->flags & DSL_DEPTH_TEST_OFF)
    {
        if (joining)
            return 2;
        pipe->Disable(DPC_DEPTH_TEST);
    }
    else if (!joining)
        pipe->Enable(DPC_DEPTH_TEST);

    if (l->flags & DSL_DEPTH_WRITE)
        pipe->Enable(DPC_DEPTH_WRITE);
    else
        pipe->Disable(DPC_DEPTH_WRITE);

    if (l->shininess != pipe->shininess)
    {
        if (joining)
            return 2;
        GLint s = l->shininess;
        glMaterialiv(GL_FRONT_AND_BACK, GL_SHININESS, &s);
        pipe->shininess = l->shininess;
    }

    pipe->SetAmbient(l->ambient[0], l->ambient[1], l->ambient[2], l->ambient[3]);
    pipe->SetDiffuse(l->diffuse[0], l->diffuse[1], l->diffuse[2], l->diffuse[3]);
    pipe->SetSpecular(l->specular[0], l->specular[1], l->specular[2], l->specular[3]);
    pipe->SetEmission(l->emission[0], l->emission[1], l->emission[2], l->emission[3]);

    // The matrix mode is GL_TEXTURE here: this is the current unit's texture matrix.
    glLoadIdentity();
    if (l->texScale[0] != 1.0f || l->texScale[1] != 1.0f || l->texScale[2] != 1.0f || l->texScale[3] != 1.0f)
        glScalef(l->texScale[0], l->texScale[1], l->texScale[2]);

    for (int k = 0; k < 4; k++)
    {
        GLenum mode = l->texGen[k];
        if (mode == 0)
            pipe->Disable(DPC_TEXGEN_S + k);
        else if (mode == GL_SPHERE_MAP || mode == GL_NORMAL_MAP || mode == GL_REFLECTION_MAP)
        {
            pipe->Enable(DPC_TEXGEN_S + k);
            glTexGeni(GL_S + k, GL_TEXTURE_GEN_MODE, (GLint)mode);
        }
        else
            QWarn("DRenderer:SetupLayer(); texGen[%d]=%d unknown", k, (int)mode);
    }

    pipe->EnableTexture2D();

    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, (GLint)l->texEnv);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, (GLint)l->combineRGB);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, (GLint)l->combineSrc[0]);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, (GLint)l->combineOp[0]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, (GLint)l->combineSrc[1]);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, (GLint)l->combineOp[1]);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, (GLint)l->combineSrc[2]);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, (GLint)l->combineOp[2]);
    glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, l->rgbScale);
    return 0;
}

void DRenderer::SetupTexture(DShaderLayer *l)
{
    DTexture *tex = l->texture;
    if (!tex)
    {
        // A layer whose map could not be resolved draws untextured on its unit.
        pipe->DisableTexture2D();
        pipe->DisableCubeMap();
        for (int k = 0; k < 4; k++)
            pipe->Disable(DPC_TEXGEN_S + k);
        return;
    }
    tex->Bind();
    if (tex->ClassName()[0] == 'c')
    {
        pipe->EnableCubeMap();
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        // Turn the generated eye-space vectors back into the world's orientation: the view's
        // rotation transposed (its inverse), mirrored in x.
        float m[16];
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                m[c * 4 + r] = viewMatrix[r * 4 + c];
        m[3] = m[7] = m[11] = 0.0f; // the transposed translation
        glMultMatrixf(m);
        glScalef(-1.0f, 1.0f, 1.0f);
    }
    else
    {
        pipe->DisableCubeMap();
        for (int k = 0; k < 4; k++)
            pipe->Disable(DPC_TEXGEN_S + k);
    }
}

void DRenderer::SetLayerArrays()
{
    if (colors)
    {
        pipe->EnableColorArray();
        glColorPointer(3, GL_FLOAT, 0, colors);
    }
    else
        pipe->DisableColorArray();
    if (texCoords)
    {
        pipe->EnableTexCoordArray();
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    }
    else
        pipe->DisableTexCoordArray();
}

void DRenderer::DrawElements()
{
    if (flags & DRF_USE_ARRAY_ELEMENTS)
    {
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < indexCount; i++)
            glArrayElement(indices[i]);
        glEnd();
    }
    else
        glDrawElements(primitive, indexCount, GL_UNSIGNED_SHORT, indices);
    if (drawStats)
    {
        drawStats->triangles += indexCount / 3;
        drawStats->renderCalls++;
    }
}

static int LayerCount(const DShader *shader)
{
    int n = shader->layerCount;
    if (n < 0)
        return 0;
    return n > DSHADER_MAX_LAYERS ? DSHADER_MAX_LAYERS : n;
}

void DRenderer::RenderSinglePass(DShader *shader)
{
    passUnit = 0;
    pipe->DisableColorArray();
    int units = GetUnitCount();
    for (int u = 0; u < units; u++)
    {
        pipe->SelectUnit(u);
        pipe->DisableTexCoordArray();
    }
    pipe->SelectUnit(0);

    bool locked = dglLockArraysEXT && dglUnlockArraysEXT && vertexCount > 0;
    if (locked)
        dglLockArraysEXT(0, vertexCount);
    int n = LayerCount(shader);
    for (int i = 0; i < n; i++)
    {
        DShaderLayer *l = &shader->layer[i];
        SetupLayer(l);
        SetupTexture(l);
        SetLayerArrays();
        DrawElements();
    }
    if (locked)
        dglUnlockArraysEXT();
}

void DRenderer::RenderMultiPass(DShader *shader)
{
    int units = GetUnitCount();
    pipe->DisableColorArray();
    for (int u = 0; u < units; u++)
    {
        if (pipe->GetUnitFlags(u) & DPU_TEXCOORD_ARRAY)
        {
            pipe->SelectUnit(u);
            pipe->DisableTexCoordArray();
        }
    }

    bool locked = dglLockArraysEXT && dglUnlockArraysEXT && vertexCount > 0;
    if (locked)
        dglLockArraysEXT(0, vertexCount);

    int n = LayerCount(shader);
    int i = 0;
    while (i < n)
    {
        passUnit = 0;
        while (i < n && passUnit < units)
        {
            pipe->SelectUnit(passUnit);
            DShaderLayer *l = &shader->layer[i];
            if (SetupLayer(l) == 2)
                break;
            pipe->EnableTexture2D();
            SetupTexture(l);
            SetLayerArrays();
            passUnit++;
            i++;
        }
        if (passUnit == 0)
            break; // cannot happen: the first layer of a pass always sets up
        if (shader->stats && shader->stats->passes < DSHADER_MAX_PASSES)
            shader->stats->units[shader->stats->passes++] = passUnit;
        // Units above the pass's last must add nothing: no 2D texture and no cube map left on
        // from an earlier pass or geob.
        for (int u = passUnit; u < units; u++)
        {
            uint32_t uf = pipe->GetUnitFlags(u);
            if (uf & (DPU_TEXTURE_2D | DPU_TEXTURE_CUBE))
            {
                pipe->SelectUnit(u);
                pipe->DisableTexture2D();
                pipe->DisableCubeMap();
            }
        }
        DrawElements();
    }

    if (locked)
        dglUnlockArraysEXT();
}

void DRenderer::ResetTextureUnits()
{
    int units = GetUnitCount();
    for (int u = 0; u < units; u++)
    {
        pipe->SelectUnit(u);
        pipe->DisableTexture2D();
        pipe->DisableTexCoordArray();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        pipe->DisableCubeMap();
        for (int k = 0; k < 4; k++)
            pipe->Disable(DPC_TEXGEN_S + k);
    }
    pipe->SelectUnit(0);
}

// The overlays are drawn white: unlit and untextured on every unit. The enables changed here
// are inside the pushed attributes, so the cache stays true after the pop.
// The wireframe and normals overlays draw plain white lines over the model: no lighting,
// texturing, alpha test, blending or depth test. EndOverlay puts the state back.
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
    if (indexCount > 0)
        glDrawElements(primitive, indexCount, GL_UNSIGNED_SHORT, indices);
    EndOverlay();
}

void DRenderer::PaintNormals()
{
    if (!normals)
        return;
    ResetTextureUnits();
    BeginOverlay();
    glBegin(GL_LINES);
    for (int v = 0; v < vertexCount; v++)
    {
        const float *p = vertices + 3 * v;
        const float *nv = normals + 3 * v;
        glArrayElement(v);
        glVertex3f(p[0] + 0.1f * nv[0], p[1] + 0.1f * nv[1], p[2] + 0.1f * nv[2]);
    }
    glEnd();
    EndOverlay();
}

void DRenderer::EndFrame()
{
    if (!pipe)
        return;
    ResetTextureUnits();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    pipe->DisableVertexArray();
    pipe->DisableNormalArray();
    pipe->DisableColorArray();
    pipe->Enable(DPC_DEPTH_WRITE);
    glColor3f(1.0f, 1.0f, 1.0f);
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
}
