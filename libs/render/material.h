// DMaterial: a model material with its colours, textures, extra rendering layers, sub-materials
// and the shader it is linked to, as read from a KMF model file.
#ifndef RENDER_MATERIAL_H
#define RENDER_MATERIAL_H

#include "vireo/qstring.h"

#include <cstdint>

class QFile;
class DTexture;
class DShader;
class DGeode;
namespace kmf {
class Writer;
}

// DMaterial::flags
enum
{
    DMF_TRANSPARENT = 0x10, // a nonzero blend mode was read
};

// DMaterial::createFlags
enum
{
    DMCF_ENVMAP = 1, // an environment map is wanted
};

// DMaterialLayer::mode
enum
{
    DML_SPHEREMAP = 1,
};

// One extra rendering pass of a material.
struct DMaterialLayer
{
    DMaterialLayer() : texture(nullptr), mode(0), factor(1.0f) {}

    DTexture *texture; // not owned
    int32_t mode;      // DML_SPHEREMAP: sphere-mapped
    float factor;
};

class DMaterial
{
public:
    static constexpr int MAX_TEXTURES = 10;
    static constexpr int MAX_PASSES = 10;
    static constexpr int MAX_SUBMATERIALS = 100;
    // Sub-materials nested deeper than this are refused by the reader.
    static constexpr int MAX_SUB_DEPTH = 8;

    DMaterial();
    // Deletes the sub-materials, the layers and the textures the material owns.
    ~DMaterial();

    // Reads one material record; the geode is used for texture lookup and messages. False only
    // for records that cannot be used (negative counts, nesting too deep, bad chunk lengths).
    bool ImportKMF(QFile *file, DGeode *geode, int depth = 0);
    // Writes the record ImportKMF reads.
    bool ExportKMF(QFile *file) const;
    void WriteKMF(kmf::Writer &w) const;

    // Loads an image file as the next texture (a red placeholder when it cannot be loaded);
    // false when the material already has 10 textures.
    bool AddTexture(const char *fileName, DGeode *geode);
    // Appends a layer as the next pass (the material takes ownership); false at 10 passes.
    bool AddLayer(DMaterialLayer *layer);
    DTexture *GetTexture(int i) const { return (i >= 0 && i < texCount) ? textures[i] : nullptr; }
    int GetTextureCount() const { return texCount; }
    DMaterialLayer *GetLayer(int pass) const
    {
        return (pass > 0 && pass < passCount) ? layers[pass] : nullptr;
    }
    bool IsTransparent() const { return (flags & DMF_TRANSPARENT) != 0; }

    // Plain-OpenGL painting of one pass (pass 0 is the material itself).
    bool PrepareToPaint(int pass);
    void FinishPaint(int pass);

    QString name;  // cleaned: lower case, letters, digits and underscores
    QString name2; // second name
    uint32_t flags;
    int32_t createFlags;
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emission[4];
    float shininess;
    int32_t transparency;
    int32_t blendMode;

    DTexture *textures[MAX_TEXTURES];
    bool texOwned[MAX_TEXTURES];
    int texCount;
    // The texture names as the file gave them (lower-cased), kept so the model can be written
    // back; at most MAX_TEXTURES.
    QString texNames[MAX_TEXTURES];
    int texNameCount;

    float uvw[7]; // texture placement values, stored only

    DMaterialLayer *layers[MAX_PASSES]; // slot 0 unused: pass 0 is the material
    int passCount;

    DMaterial *subMaterials[MAX_SUBMATERIALS];
    int subCount;

    DShader *shader; // linked shader of the render queue, not owned

    // Sets all fields to the values of a new material, deleting what it holds.
    void Clear();

private:
    void ReleaseTextures();
    DMaterial(const DMaterial &) = delete;
    DMaterial &operator=(const DMaterial &) = delete;
};

// The material name as stored: letters and digits kept, space and underscore become an
// underscore, a full stop ends the name, anything else is dropped; lower case.
void DCleanMaterialName(const char *in, QString &out);

#endif
