// The shader render queue: the geometry the renderer draws, each paired with its shader, and
// the list of shaders loaded from shader files. Also the base of paintable scene objects.
#ifndef RENDER_SHADERRENDER_H
#define RENDER_SHADERRENDER_H

#include <cstdint>

class DShader;
class DGeob;
class DGeode;

// Position, rotation angles and scale of a scene object.
struct DTransform
{
    DTransform();

    float pos[3];   // x, y, z
    float angle[3]; // about x, y, z
    float scale[3]; // x, y, z
};

// Base of paintable scene objects (the model class derives from it).
class DPaintable
{
public:
    DPaintable();
    virtual ~DPaintable();
    virtual void Paint() = 0;

    DTransform transform;
    uint32_t paintFlags;
};

// DRenderItem::flags
enum
{
    DRI_OWNS_SHADER = 1, // the item made its shader from the geob's material
};

struct DRenderItem
{
    uint32_t flags;
    DGeob *geob;     // not owned
    DShader *shader; // owned only with DRI_OWNS_SHADER
};

class DShaderRender
{
public:
    static constexpr int MAX_ITEMS = 10000;
    static constexpr int MAX_SHADERS = 10000;

    DShaderRender();
    // Releases the items, the shaders they own and the loaded shaders.
    ~DShaderRender();

    // Appends one item per geob of the model, with the shader linked to the geob's material
    // or one made from the material.
    void Add(DGeode *geode);
    // Takes out the items of the model's geobs (before the model is deleted or reloaded).
    void Remove(const DGeode *geode);
    // Appends a shader to the shader list; the queue then owns it.
    void Add(DShader *shader);
    // Takes a shader out of the shader list without deleting it (for a caller that deletes it
    // itself). False when it is not in the list.
    bool Detach(DShader *shader);
    // The first listed shader with exactly this name, or null.
    DShader *FindShader(const char *name) const;
    // Reads a shader file and appends one shader per "shader_" group, in file order.
    bool LoadShaders(const char *path);

    int GetItemCount() const { return itemCount; }
    DRenderItem *GetItem(int i) const { return (i >= 0 && i < itemCount) ? items[i] : nullptr; }
    int GetShaderCount() const { return shaderCount; }
    DShader *GetShader(int i) const { return (i >= 0 && i < shaderCount) ? shaders[i] : nullptr; }

private:
    DRenderItem *items[MAX_ITEMS];
    int itemCount;
    DShader *shaders[MAX_SHADERS];
    int shaderCount;

    void RemoveLastItem();

    DShaderRender(const DShaderRender &) = delete;
    DShaderRender &operator=(const DShaderRender &) = delete;
};

#endif
