// The conversion of an imported scene into a KMF model and its shader file. The scene's node tree
// is walked with every node's transform applied to its meshes, so each placed mesh becomes one
// geob (several when it has more vertices than 16-bit indices reach).
#include "import.h"
#include "pictures.h"

#include "render/geode.h"
#include "render/material.h"
#include "vireo/file.h"
#include "vireo/image.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <utility>

ImportedModel::ImportedModel() : geode(new DGeode()) {}
ImportedModel::~ImportedModel() = default;

namespace {

// Triangles, generated normals (only where the source has none), shared vertices, points and
// lines sorted apart, and the importer's own consistency checks.
const unsigned READ_FLAGS = aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_JoinIdenticalVertices |
                            aiProcess_SortByPType | aiProcess_ValidateDataStructure | aiProcess_FindInvalidData;

// Indices of one geob stay below this so its burst count cannot overflow.
const size_t MAX_GEOB_INDICES = (size_t)1 << 28;

float Finite01(float f, float fallback)
{
    if (!std::isfinite(f))
        return fallback;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

void ReadColour(const aiMaterial *m, const char *key, unsigned type, unsigned idx, float out[4])
{
    aiColor4D c;
    if (aiGetMaterialColor(m, key, type, idx, &c) != AI_SUCCESS)
        return;
    out[0] = Finite01(c.r, out[0]);
    out[1] = Finite01(c.g, out[1]);
    out[2] = Finite01(c.b, out[2]);
    // Alpha stays 1: a zero alpha makes the model reader warn and reset it.
    out[3] = 1.0f;
}

// A geob being filled from one placed mesh.
struct Chunk
{
    std::vector<float> v, n, t, c;
    std::vector<uint16_t> idx;
    void Clear()
    {
        v.clear();
        n.clear();
        t.clear();
        c.clear();
        idx.clear();
    }
};

template <typename T> T *CopyArray(const std::vector<T> &src)
{
    if (src.empty())
        return nullptr;
    T *p = (T *)malloc(src.size() * sizeof(T));
    if (p)
        memcpy(p, src.data(), src.size() * sizeof(T));
    return p;
}

class Converter
{
public:
    Converter(const aiScene *s, const ImportOptions &o, ImportedModel &m) : scene(s), options(o), model(m) {}

    bool Run(std::string &error)
    {
        if (!scene || scene->mNumMeshes == 0 || !scene->mMeshes)
        {
            error = "it holds no meshes";
            return false;
        }
        materialCount = scene->mMaterials ? (int)scene->mNumMaterials : 0;
        if (!Nodes(error))
        {
            if (!tooManyGeobs)
                return false;
            // One geob per placed mesh is too many: meshes of the same material share geobs.
            model.geode.reset(new DGeode());
            model.stats = ImportStats();
            merge = true;
            tooManyGeobs = false;
            if (!Nodes(error) || !FlushOpen(error))
                return false;
            model.notes.push_back(std::to_string(model.stats.meshes) + " placed meshes are more than the " +
                                  std::to_string(DGeode::MAX_GEOBS) +
                                  " geobs a KMF model holds; meshes of one material were merged");
        }
        if (model.stats.triangles == 0)
        {
            error = "it holds no triangles (only points or lines, which a KMF model cannot show)";
            return false;
        }
        if (!options.keepOrigin)
            Centre();
        return Materials(error);
    }

private:
    const aiScene *scene;
    const ImportOptions &options;
    ImportedModel &model;
    std::vector<std::string> names; // cleaned material names, unique
    int materialCount = 0;
    bool merge = false;           // meshes of one material share geobs
    bool tooManyGeobs = false;    // the last Emit was refused for the geob limit
    std::map<int, Chunk> open;    // with merging: the geob being filled per material
    std::map<std::string, std::string> copied; // source picture -> its copy's name

    // Moves every vertex so that the model's bounds are centred on the origin: the editor turns
    // and frames a model about its origin, so one placed far from it shows partly or not at all.
    void Centre()
    {
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (int g = 0; g < model.geode->GetGeobCount(); g++)
        {
            const DGeob *geob = model.geode->GetGeob(g);
            for (int v = 0; v < geob->vertexCount; v++)
            {
                const float *p = geob->vertices + 3 * v;
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    continue;
                for (int i = 0; i < 3; i++)
                {
                    lo[i] = std::min(lo[i], (double)p[i]);
                    hi[i] = std::max(hi[i], (double)p[i]);
                }
            }
        }
        if (!(lo[0] <= hi[0]))
            return;
        for (int i = 0; i < 3; i++)
            model.moved[i] = (float)(-(lo[i] + hi[i]) / 2) + 0.0f; // no "-0" in the report
        if (model.moved[0] == 0 && model.moved[1] == 0 && model.moved[2] == 0)
            return;
        for (int g = 0; g < model.geode->GetGeobCount(); g++)
        {
            DGeob *geob = model.geode->GetGeob(g);
            for (int v = 0; v < 3 * geob->vertexCount; v++)
                geob->vertices[v] += model.moved[v % 3];
        }
    }

    bool FlushOpen(std::string &error)
    {
        for (auto &m : open)
            if (!m.second.idx.empty() && !Emit(m.second, m.first, error))
                return false;
        open.clear();
        return true;
    }

    std::string UniqueName(const char *source, int index)
    {
        QString cleaned;
        DCleanMaterialName(source, cleaned);
        std::string base = cleaned.GetText();
        if (base.empty())
            base = "material" + std::to_string(index);
        std::string name = base;
        for (int n = 2; std::find(names.begin(), names.end(), name) != names.end(); n++)
            name = base + "_" + std::to_string(n);
        names.push_back(name);
        return name;
    }

    // The materials the geobs use, in source order; the geobs' indices are renumbered to them.
    // Materials no mesh uses (such as a format's default material) are left out.
    bool Materials(std::string &error)
    {
        std::vector<int> used(materialCount > 0 ? materialCount : 1, -1);
        int count = 0;
        for (int g = 0; g < model.geode->GetGeobCount(); g++)
        {
            int &slot = used[model.geode->GetGeob(g)->materialIndex];
            if (slot < 0)
                slot = 0;
        }
        for (int &slot : used)
            if (slot == 0)
                slot = count++;
        if (count > DGeode::MAX_MATERIALS)
        {
            error = "it uses " + std::to_string(count) + " materials; a KMF model holds at most " +
                    std::to_string(DGeode::MAX_MATERIALS);
            return false;
        }
        for (int g = 0; g < model.geode->GetGeobCount(); g++)
        {
            DGeob *geob = model.geode->GetGeob(g);
            geob->materialIndex = used[geob->materialIndex];
        }
        for (int i = 0; i < (int)used.size(); i++)
        {
            if (used[i] < 0)
                continue;
            // Meshes of a scene without materials get one plain material.
            const aiMaterial *src = i < materialCount ? scene->mMaterials[i] : nullptr;
            DMaterial *mat = new DMaterial();
            model.geode->AddMaterial(mat);
            aiString srcName;
            if (src)
                src->Get(AI_MATKEY_NAME, srcName);
            std::string name = UniqueName(srcName.C_Str(), i);
            mat->name = name.c_str();
            if (src)
            {
                ReadColour(src, AI_MATKEY_COLOR_AMBIENT, mat->ambient);
                ReadColour(src, AI_MATKEY_COLOR_DIFFUSE, mat->diffuse);
                ReadColour(src, AI_MATKEY_COLOR_SPECULAR, mat->specular);
                ReadColour(src, AI_MATKEY_COLOR_EMISSIVE, mat->emission);
                float shininess = 0;
                if (src->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess))
                    mat->shininess = shininess < 0 ? 0 : (shininess > 128 ? 128 : shininess);
                float opacity = 1;
                if (src->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity) && opacity > 0 &&
                    opacity < 1)
                {
                    mat->diffuse[3] = opacity;
                    mat->blendMode = 1;
                    mat->flags |= DMF_TRANSPARENT;
                }
            }
            std::string map = Picture(src, name, mat->diffuse);
            mat->texNames[0] = PathBaseName(map).c_str();
            mat->texNameCount = 1;
            AppendShader(src, name, map, *mat);
        }
        model.stats.materials = count;
        return true;
    }

    // The map name of a material's diffuse picture, writing a picture file where the source has
    // none on disk: embedded pictures are extracted, a material without one gets a swatch of
    // its diffuse colour so the shader has a map and the model shows its colour.
    std::string Picture(const aiMaterial *src, const std::string &name, const float diffuse[4])
    {
        aiString path;
        bool has = src && (src->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS ||
                           src->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS);
        std::string stem = options.outStem.empty() ? "model" : options.outStem;
        if (has && path.length > 0)
        {
            const aiTexture *embedded = scene->GetEmbeddedTexture(path.C_Str());
            if (embedded && embedded->pcData)
            {
                ImportedFile f;
                if (embedded->mHeight == 0)
                {
                    f.name = FreeName(stem + "_" + name + "." + SafeExtension(embedded->achFormatHint), nullptr);
                    const uint8_t *bytes = (const uint8_t *)embedded->pcData;
                    f.data.assign(bytes, bytes + embedded->mWidth);
                }
                else
                {
                    f.name = FreeName(stem + "_" + name + ".tga", nullptr);
                    const uint64_t w = embedded->mWidth, h = embedded->mHeight;
                    if (w > 65535 || h > 65535 || w * h > (uint64_t)QIMAGE_MAX_PIXELS)
                        return Swatch(stem, name, diffuse, "its embedded picture is too large");
                    // Texels are stored B, G, R, A, as TGA wants them.
                    f.data = MakeTGA((int)w, (int)h, (const uint8_t *)embedded->pcData);
                }
                CheckReadable(f.name);
                model.files.push_back(std::move(f));
                return model.files.back().name;
            }
            if (path.C_Str()[0] == '*')
                return Swatch(stem, name, diffuse, "its embedded picture is missing");
            bool renamed = false;
            const std::string file = FindSourcePicture(path.C_Str(), options.sourceDir, renamed);
            std::string map = PathBaseName(path.C_Str());
            if (file.empty())
            {
                if (!options.sourceDir.empty())
                    model.notes.push_back("picture '" + std::string(path.C_Str()) + "' of material '" + name +
                                          "' not found; its shader maps '" + map + "' beside the model");
            }
            else
            {
                if (renamed)
                    model.notes.push_back("material '" + name + "' names its picture '" + path.C_Str() +
                                          "', which is the file '" + file +
                                          "' (other letter case or separators); its shader maps the file");
                map = MapNameInside(file, options.outDir);
                if (map.empty())
                    map = CopyPicture(file, name);
            }
            CheckReadable(map);
            return map;
        }
        return Swatch(stem, name, diffuse, nullptr);
    }

    // A picture outside the output folder is copied into it, so that the mod holds every file
    // its shaders map; one used by several materials is copied once. A file of the same name
    // already there with other contents is kept (it may be the modder's own work): the copy gets
    // another name.
    std::string CopyPicture(const std::string &file, const std::string &material)
    {
        std::error_code ec;
        std::string key = std::filesystem::weakly_canonical(file, ec).generic_string();
        if (ec)
            key = file;
        auto done = copied.find(key);
        if (done != copied.end())
            return done->second;
        std::string bytes;
        if (!QReadFile(file.c_str(), bytes))
        {
            std::string map = PathBaseName(file);
            model.notes.push_back("picture '" + file + "' of material '" + material +
                                  "' cannot be read; its shader maps '" + map + "' beside the model");
            return map;
        }
        ImportedFile f;
        f.data.assign(bytes.begin(), bytes.end());
        f.name = FreeName(PathBaseName(file), &f.data);
        model.files.push_back(std::move(f));
        copied[key] = model.files.back().name;
        return model.files.back().name;
    }

    // 'want', or it with "_2", "_3", ... before its extension: a name no other written file has
    // (letter case ignored, as on Windows) and, when 'data' is given, no file in the output
    // folder holds with other contents.
    std::string FreeName(const std::string &want, const std::vector<uint8_t> *data)
    {
        size_t dot = want.find_last_of('.');
        std::string stem = dot == std::string::npos ? want : want.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : want.substr(dot);
        auto taken = [&](const std::string &n) {
            for (const ImportedFile &f : model.files)
                if (strcasecmp(f.name.c_str(), n.c_str()) == 0)
                    return true;
            if (!data)
                return false;
            std::string there;
            std::string path = (options.outDir.empty() ? std::string(".") : options.outDir) + "/" + n;
            return QReadFile(path.c_str(), there) && (there.size() != data->size() ||
                                                      memcmp(there.data(), data->data(), there.size()) != 0);
        };
        std::string name = want;
        for (int n = 2; taken(name); n++)
            name = stem + "_" + std::to_string(n) + ext;
        return name;
    }

    std::string Swatch(const std::string &stem, const std::string &name, const float diffuse[4], const char *why)
    {
        if (why)
            model.notes.push_back("material '" + name + "': " + why + "; it gets a swatch of its colour");
        ImportedFile f;
        f.name = FreeName(stem + "_" + name + ".tga", nullptr);
        f.data = MakeSwatchTGA(diffuse);
        model.files.push_back(std::move(f));
        return model.files.back().name;
    }

    void CheckReadable(const std::string &map)
    {
        if (QImageTypeOf(map.c_str()) == QIMAGE_UNKNOWN)
            model.notes.push_back("picture '" + map +
                                  "' is in a format the editor does not read (it reads TGA, JPEG, PNG, BMP, PSD, "
                                  "SGI and MIP); convert it and change the map");
    }

    void AppendShader(const aiMaterial *src, const std::string &name, const std::string &map, const DMaterial &mat)
    {
        int twoSided = 0;
        if (src)
            src->Get(AI_MATKEY_TWOSIDED, twoSided);
        // The shader file keeps a value to the end of its line and at most 255 characters.
        std::string value;
        for (char ch : map)
            if (ch != '\n' && ch != '\r')
                value += ch;
        if (value.size() > 255)
        {
            model.notes.push_back("map name of material '" + name + "' cut to 255 characters");
            value.resize(255);
        }
        std::string &s = model.shaderText;
        s += "shader_" + name + "\n{\n";
        s += std::string("  cull=") + (twoSided ? "none" : "back") + "\n";
        s += "  layer0\n  {\n";
        s += "    map=" + value + "\n";
        s += "    texenv=modulate\n";
        if (mat.IsTransparent())
            s += "    blendfunc=blend\n    depthwrite=0\n";
        if (mat.shininess > 0)
        {
            char line[128];
            snprintf(line, sizeof line, "    shininess=%d\n    specular=%.3g %.3g %.3g 1\n", (int)mat.shininess,
                     mat.specular[0], mat.specular[1], mat.specular[2]);
            s += line;
        }
        s += "  }\n}\n";
    }

    bool Nodes(std::string &error)
    {
        if (!scene->mRootNode)
        {
            error = "it has no scene tree";
            return false;
        }
        // An explicit stack: the tree can be deep.
        std::vector<std::pair<const aiNode *, aiMatrix4x4>> stack;
        stack.push_back({scene->mRootNode, scene->mRootNode->mTransformation});
        while (!stack.empty())
        {
            const aiNode *node = stack.back().first;
            aiMatrix4x4 m = stack.back().second;
            stack.pop_back();
            for (unsigned i = 0; i < node->mNumMeshes && node->mMeshes; i++)
            {
                unsigned mi = node->mMeshes[i];
                if (mi >= scene->mNumMeshes || !scene->mMeshes[mi])
                    continue;
                if (!Mesh(scene->mMeshes[mi], m, error))
                    return false;
            }
            // Children pushed in reverse so they come out in file order.
            for (unsigned c = node->mNumChildren; c > 0 && node->mChildren; c--)
            {
                const aiNode *child = node->mChildren[c - 1];
                if (child)
                    stack.push_back({child, m * child->mTransformation});
            }
        }
        return true;
    }

    bool Mesh(const aiMesh *mesh, const aiMatrix4x4 &m, std::string &error)
    {
        if (!mesh->mVertices || mesh->mNumVertices == 0)
            return true;
        aiMatrix3x3 nm(m);
        // A mirroring transform turns the winding around; swapping two corners keeps the
        // outside facing out.
        const bool mirrored = nm.Determinant() < 0;
        if (std::fabs(nm.Determinant()) > 1e-12f)
            nm = nm.Inverse().Transpose();
        const unsigned nv = mesh->mNumVertices;
        std::vector<uint32_t> stamp(nv, 0);
        std::vector<uint16_t> remap(nv, 0);
        uint32_t chunkId = 1;
        int material = materialCount > 0 && mesh->mMaterialIndex < (unsigned)materialCount ? (int)mesh->mMaterialIndex
                                                                                            : 0;
        bool anyTriangle = false;
        Chunk single;
        Chunk &chunk = merge ? open[material] : single;
        const int maxVerts = options.maxGeobVertices > 3 && options.maxGeobVertices <= IMPORT_MAX_GEOB_VERTICES
                                 ? options.maxGeobVertices
                                 : IMPORT_MAX_GEOB_VERTICES;

        auto flush = [&]() {
            if (chunk.idx.empty())
                return true;
            if (!Emit(chunk, material, error))
                return false;
            chunk.Clear();
            chunkId++;
            return true;
        };
        auto add = [&](unsigned src) {
            if (stamp[src] == chunkId)
                return remap[src];
            stamp[src] = chunkId;
            uint16_t at = (uint16_t)(chunk.v.size() / 3);
            remap[src] = at;
            aiVector3D p = m * mesh->mVertices[src];
            chunk.v.insert(chunk.v.end(), {p.x, p.y, p.z});
            // Merged meshes may differ in what they have: an array present for some vertices
            // is filled with defaults for the others.
            const size_t before = at;
            auto put = [before](std::vector<float> &arr, bool has, std::initializer_list<float> value,
                                std::initializer_list<float> fallback) {
                if (!has && arr.empty())
                    return;
                while (arr.size() < before * fallback.size())
                    arr.insert(arr.end(), fallback);
                arr.insert(arr.end(), has ? value : fallback);
            };
            aiVector3D n(0, 0, 1);
            if (mesh->mNormals)
            {
                n = nm * mesh->mNormals[src];
                float len = n.Length();
                if (len > 1e-12f && std::isfinite(len))
                    n /= len;
            }
            put(chunk.n, mesh->mNormals != nullptr, {n.x, n.y, n.z}, {0, 0, 1});
            const aiVector3D *uv = mesh->mTextureCoords[0] ? &mesh->mTextureCoords[0][src] : nullptr;
            put(chunk.t, uv != nullptr, {uv ? uv->x : 0, uv ? uv->y : 0}, {0, 0});
            const aiColor4D *c = mesh->mColors[0] ? &mesh->mColors[0][src] : nullptr;
            put(chunk.c, c != nullptr, {c ? c->r : 1, c ? c->g : 1, c ? c->b : 1}, {1, 1, 1});
            return at;
        };
        auto triangle = [&](unsigned a, unsigned b, unsigned c) {
            if (mirrored)
                std::swap(b, c);
            int fresh = (stamp[a] != chunkId) + (stamp[b] != chunkId && b != a) +
                        (stamp[c] != chunkId && c != a && c != b);
            if ((int)(chunk.v.size() / 3) + fresh > maxVerts || chunk.idx.size() + 3 > MAX_GEOB_INDICES)
            {
                if (!flush())
                    return false;
            }
            uint16_t ia = add(a), ib = add(b), ic = add(c);
            chunk.idx.insert(chunk.idx.end(), {ia, ib, ic});
            anyTriangle = true;
            return true;
        };

        for (unsigned f = 0; f < mesh->mNumFaces && mesh->mFaces; f++)
        {
            const aiFace &face = mesh->mFaces[f];
            if (face.mNumIndices < 3 || !face.mIndices)
            {
                model.stats.skippedFaces++;
                continue;
            }
            bool bad = false;
            for (unsigned k = 0; k < face.mNumIndices; k++)
                bad |= face.mIndices[k] >= nv;
            if (bad)
            {
                model.stats.skippedFaces++;
                continue;
            }
            // Polygons the triangulation left are split as a fan.
            for (unsigned k = 1; k + 1 < face.mNumIndices; k++)
                if (!triangle(face.mIndices[0], face.mIndices[k], face.mIndices[k + 1]))
                    return false;
        }
        if (anyTriangle)
            model.stats.meshes++;
        return merge ? true : flush();
    }

    bool Emit(const Chunk &chunk, int material, std::string &error)
    {
        if (model.geode->GetGeobCount() >= DGeode::MAX_GEOBS)
        {
            tooManyGeobs = true;
            error = "it needs more than " + std::to_string(DGeode::MAX_GEOBS) +
                    " geobs (one per placed mesh, more for meshes over " +
                    std::to_string(IMPORT_MAX_GEOB_VERTICES) + " vertices); a KMF model holds at most " +
                    std::to_string(DGeode::MAX_GEOBS);
            return false;
        }
        DGeob *g = new DGeob(model.geode.get());
        model.geode->AddGeob(g);
        g->materialIndex = material;
        g->vertexCount = (int32_t)(chunk.v.size() / 3);
        g->vertices = CopyArray(chunk.v);
        g->normals = CopyArray(chunk.n);
        g->normalCount = g->normals ? g->vertexCount : 0;
        g->tverts = CopyArray(chunk.t);
        g->tvertCount = g->tverts ? g->vertexCount : 0;
        g->vcols = CopyArray(chunk.c);
        g->vcolCount = g->vcols ? g->vertexCount : 0;
        g->indices = CopyArray(chunk.idx);
        g->indexCount = (int32_t)chunk.idx.size();
        if (!g->vertices || !g->indices || (!chunk.n.empty() && !g->normals) || (!chunk.t.empty() && !g->tverts) ||
            (!chunk.c.empty() && !g->vcols))
        {
            error = "out of memory";
            return false;
        }
        g->bursts = 1;
        g->burstStart[0] = 0;
        g->burstCount[0] = g->indexCount;
        g->burstMaterial[0] = 0;
        g->burstVPP[0] = 3;
        model.stats.geobs++;
        model.stats.vertices += g->vertexCount;
        model.stats.triangles += g->indexCount / 3;
        return true;
    }
};

bool Convert(Assimp::Importer &importer, const aiScene *scene, const ImportOptions &options, ImportedModel &model,
             std::string &error)
{
    if (!scene)
    {
        const char *why = importer.GetErrorString();
        error = std::string("cannot read it: ") + (why && why[0] ? why : "unknown format");
        return false;
    }
    return Converter(scene, options, model).Run(error);
}

} // namespace

bool ImportModelFile(const char *path, const ImportOptions &options, ImportedModel &model, std::string &error)
{
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(path ? path : "", READ_FLAGS);
    return Convert(importer, scene, options, model, error);
}
