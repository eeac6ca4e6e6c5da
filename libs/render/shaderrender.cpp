// The shader render queue and the paintable base.
#include "render/shaderrender.h"

#include "render/geode.h"
#include "render/material.h"
#include "render/shader.h"
#include "vireo/log.h"

DTransform::DTransform()
{
    // Starts as the identity: no offset, no rotation and unit scale, since a zero scale would
    // flatten the object to a point.
    for (int i = 0; i < 3; i++)
    {
        pos[i] = 0.0f;
        angle[i] = 0.0f;
        scale[i] = 1.0f;
    }
}

DPaintable::DPaintable() : paintFlags(0) {}

DPaintable::~DPaintable() {}

DShaderRender::DShaderRender() : itemCount(0), shaderCount(0)
{
    for (int i = 0; i < MAX_ITEMS; i++)
        items[i] = nullptr;
    for (int i = 0; i < MAX_SHADERS; i++)
        shaders[i] = nullptr;
}

DShaderRender::~DShaderRender()
{
    // Frees the shaders that items made; the loop below frees the listed ones. A shader must
    // therefore never be both in the list and owned by an item, or it would be deleted twice.
    while (itemCount > 0)
        RemoveLastItem();
    for (int i = 0; i < shaderCount; i++)
    {
        delete shaders[i];
        shaders[i] = nullptr;
    }
    shaderCount = 0;
}

void DShaderRender::RemoveLastItem()
{
    if (itemCount <= 0)
        return;
    DRenderItem *item = items[--itemCount];
    items[itemCount] = nullptr;
    if (item->flags & DRI_OWNS_SHADER)
        delete item->shader;
    delete item;
}

void DShaderRender::Add(DShader *shader)
{
    if (!shader)
        return;
    // A full list neither stores nor deletes the shader, so ownership does not pass to the queue.
    if (shaderCount >= MAX_SHADERS)
    {
        QWarn("DShaderRender:Add(shader) overflow");
        return;
    }
    shaders[shaderCount++] = shader;
}

bool DShaderRender::Detach(DShader *shader)
{
    for (int i = 0; i < shaderCount; i++)
    {
        if (shaders[i] != shader)
            continue;
        // Closing the gap keeps the list order, on which FindShader depends when two shaders share
        // a name.
        for (int j = i + 1; j < shaderCount; j++)
            shaders[j - 1] = shaders[j];
        shaders[--shaderCount] = nullptr;
        return true;
    }
    return false;
}

DShader *DShaderRender::FindShader(const char *name) const
{
    if (!name)
        return nullptr;
    for (int i = 0; i < shaderCount; i++)
        if (shaders[i]->name.Equals(name))
            return shaders[i];
    return nullptr;
}

void DShaderRender::Add(DGeode *geode)
{
    if (!geode)
        return;
    for (int i = 0; i < geode->GetGeobCount(); i++)
    {
        // Tested for each geob, so a model that overruns the queue keeps the items appended before
        // the limit.
        if (itemCount >= MAX_ITEMS)
        {
            QWarn("DShaderRender:Add(geode) overflow");
            return;
        }
        DGeob *geob = geode->GetGeob(i);
        DRenderItem *item = new DRenderItem;
        item->flags = 0;
        item->geob = geob;
        item->shader = nullptr;
        // Queued before its material is known, so the failure paths below undo it with
        // RemoveLastItem. The flags are still 0 there, so no shader is deleted.
        items[itemCount++] = item;

        // The material of the geob's first burst (sub-material 0 when it has no bursts).
        DMaterial *mat = geob ? geob->GetShaderMaterial() : nullptr;
        if (!mat)
        {
            QWarn("No material for geob %d (geode %p)", i, (void *)geode);
            RemoveLastItem();
            continue;
        }
        // Also taken by a later geob with the same material, because the first one stores its new
        // shader in mat->shader. Only the item that made the shader carries DRI_OWNS_SHADER, so it
        // is deleted once.
        if (mat->shader)
        {
            item->shader = mat->shader;
            continue;
        }
        if (!mat->GetTexture(0))
        {
            QWarn("No texture for geob %d (geode %s)", i, geode->GetName());
            RemoveLastItem();
            continue;
        }
        DShader *shader = new DShader;
        shader->CreateFromMaterial(mat);
        item->shader = shader;
        item->flags |= DRI_OWNS_SHADER;
        mat->shader = shader;
    }
}

void DShaderRender::Remove(const DGeode *geode)
{
    if (!geode)
        return;
    // Compacts in place and keeps the order: with items A B A, removing A moves B to slot 0,
    // leaves kept at 1 and nulls slots 1 and 2.
    int kept = 0;
    for (int i = 0; i < itemCount; i++)
    {
        DRenderItem *item = items[i];
        if (item->geob && item->geob->geode == geode)
        {
            if (item->flags & DRI_OWNS_SHADER)
            {
                // The material forgets it too, so the geode added again makes a new one.
                DMaterial *mat = item->geob->GetShaderMaterial();
                // A material that has since been linked to a different shader keeps that link.
                if (mat && mat->shader == item->shader)
                    mat->shader = nullptr;
                delete item->shader;
            }
            delete item;
            continue;
        }
        items[kept++] = item;
    }
    for (int i = kept; i < itemCount; i++)
        items[i] = nullptr;
    itemCount = kept;
}
