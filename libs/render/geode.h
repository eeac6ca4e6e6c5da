// The model records of a KMF file: DGeode (the model, one per file) with its materials and
// DGeob meshes, the KMF reader and writer, bounding boxes, scaling and plain-OpenGL painting.
#ifndef RENDER_GEODE_H
#define RENDER_GEODE_H

#include "render/material.h"
#include "render/shaderrender.h"
#include "vireo/qstring.h"

#include <cstdint>

class QFile;
class DGeode;
struct DGeobBuffers;
namespace kmf {
class Writer;
}

// An axis-aligned box.
struct DBox
{
    float min[3];
    float max[3];

    void Clear();
    // Widens this box by another.
    void Merge(const DBox &other);
    void GetCenter(float out[3]) const;
    // Half the length of the diagonal.
    float GetRadius() const;
};

// DGeob::flags
enum
{
    DGF_TRANSPARENT_PASS = 1, // set while DGeode::Paint draws its transparent bursts
    DGF_HIDDEN = 2,           // the renderer skips the geob
};

// One mesh of a model.
class DGeob
{
public:
    static constexpr int MAX_BURSTS = 100;

    explicit DGeob(DGeode *owner);
    ~DGeob();

    // Reads one geob record; false when the record is refused ("GOB0", negative counts, bad
    // chunk lengths) or an array cannot be allocated.
    bool ImportKMF(QFile *file);
    // Writes the record ImportKMF reads.
    bool ExportKMF(QFile *file) const;
    void WriteKMF(kmf::Writer &w) const;

    // The material to draw with for a sub-material id (clamped into the sub-materials).
    DMaterial *GetMaterial(int subId) const;
    // The material the geob's shader is made from or looked up by: the sub-material of its first
    // burst (sub-material 0 without bursts).
    DMaterial *GetShaderMaterial() const;
    void GetBoundingBox(DBox &box) const;
    void ScaleVertices(float sx, float sy, float sz);
    // Draws the bursts with their materials in plain OpenGL.
    void Paint();
    // Releases every array and zeroes the counts.
    void FreeArrays();
    // Drops the buffer-object copy of the arrays; the next draw with buffers uploads again.
    void ReleaseBuffers();
    // Tells the geob that its arrays were changed in place (positions moved, other values of the
    // same counts): the next draw uploads them again.
    void ArraysChanged() { generation++; }
    // Counts the changes of the arrays (reading, scaling, freeing, ArraysChanged); a copy in
    // buffer objects made at another generation is out of date.
    uint32_t GetGeneration() const { return generation; }

    int32_t flags;
    int32_t header2;       // stored, not used
    int32_t materialIndex; // into the geode's materials

    float *vertices; // 3 per vertex
    int32_t vertexCount;
    uint16_t *indices;
    int32_t indexCount;
    // The per-vertex arrays below, when present, hold at least vertexCount entries and their
    // counts say how many (the reader grows short arrays with zeros).
    float *normals; // 3 per vertex, or null
    int32_t normalCount;
    float *tverts; // 2 per vertex, or null
    int32_t tvertCount;
    float *vcols; // RGB per vertex, or null
    int32_t vcolCount;

    int32_t burstStart[MAX_BURSTS];
    int32_t burstCount[MAX_BURSTS];
    int32_t burstMaterial[MAX_BURSTS];
    int32_t burstVPP[MAX_BURSTS]; // vertices per polygon
    int32_t bursts;

    DGeode *geode;
    // The arrays in buffer objects, made by the renderer on the first draw; owned.
    DGeobBuffers *buffers;

private:
    DGeob(const DGeob &) = delete;
    DGeob &operator=(const DGeob &) = delete;

    uint32_t generation;
};

class DGeode : public DPaintable
{
public:
    static constexpr int MAX_MATERIALS = 250;
    static constexpr int MAX_GEOBS = 200;

    explicit DGeode(const char *name = nullptr);
    ~DGeode() override;

    // Empties the geode and reads a model from the file's current position. True also for a
    // file that ends early; false for a wrong magic, a refused geob or no memory.
    bool ImportKMF(QFile *file);
    // Writes the model in the format ImportKMF reads.
    bool ExportKMF(QFile *file) const;
    // Deletes every material and geob.
    void Clear();

    void GetBoundingBox(DBox &box) const;
    void ScaleVertices(float sx, float sy, float sz);
    // Draws every geob, then the transparent bursts again.
    void Paint() override;

    const char *GetName() const { return name.GetText(); }
    void SetName(const char *n) { name = n ? n : ""; }
    int GetMaterialCount() const { return materialCount; }
    DMaterial *GetMaterial(int i) const
    {
        return (i >= 0 && i < materialCount) ? materials[i] : nullptr;
    }
    int GetGeobCount() const { return geobCount; }
    DGeob *GetGeob(int i) const { return (i >= 0 && i < geobCount) ? geobs[i] : nullptr; }
    // Takes ownership of a material or geob built by hand; false when the table is full.
    bool AddMaterial(DMaterial *m);
    bool AddGeob(DGeob *g);

    QString name;
    DMaterial *materials[MAX_MATERIALS];
    int32_t materialCount;
    DGeob *geobs[MAX_GEOBS];
    int32_t geobCount;

private:
    DGeode(const DGeode &) = delete;
    DGeode &operator=(const DGeode &) = delete;
};

#endif
