// Model materials: KMF reading and writing, textures, extra layers and plain-OpenGL passes.
#include "render/material.h"

#include "vireo/gl.h"
#include "render/geode.h"
#include "render/kmfio.h"
#include "render/shaderrender.h"
#include "render/texture.h"
#include "render/texture_registry.h"
#include "vireo/file.h"
#include "vireo/findfile.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"
#include "vireo/xwindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

using kmf::TagIs;
using kmf::TagText;

namespace {

// Once-per-process warnings.
bool alphaWarned = false;
// Set at the first import that wants an environment map while no default exists; later ones then
// skip the warning.
bool envMapWarned = false;

void SetRGBA(float *c, float r, float g, float b, float a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 can be where char is signed.
void LowerCase(std::string &s)
{
    for (char &c : s)
        c = (char)tolower((unsigned char)c);
}

} // namespace

// Keeps letters and digits in lower case, turns spaces into underscores, drops other characters
// and stops at the first dot: "Body Paint-2.tga" becomes "body_paint2". A null input, or one that
// starts with a dot, gives an empty name.
void DCleanMaterialName(const char *in, QString &out)
{
    std::string s;
    for (const char *p = in ? in : ""; *p && *p != '.'; p++)
    {
        unsigned char c = (unsigned char)*p;
        if (isalnum(c))
            s += (char)tolower(c);
        else if (c == ' ' || c == '_')
            s += '_';
    }
    out = s.c_str();
}

// The pointer arrays have to be zeroed before Clear runs, since Clear deletes whatever the slots
// hold.
DMaterial::DMaterial()
{
    memset(textures, 0, sizeof(textures));
    memset(texOwned, 0, sizeof(texOwned));
    memset(layers, 0, sizeof(layers));
    memset(subMaterials, 0, sizeof(subMaterials));
    texCount = 0;
    subCount = 0;
    passCount = 1;
    Clear();
}

DMaterial::~DMaterial()
{
    Clear();
}

// Drops every texture slot, deleting the textures the material owns.
void DMaterial::ReleaseTextures()
{
    for (int i = 0; i < MAX_TEXTURES; i++)
    {
        // Textures borrowed from the pool or the registry are merely forgotten here; deleting them
        // would break the other materials that use them.
        if (texOwned[i])
            delete textures[i];
        textures[i] = nullptr;
        texOwned[i] = false;
        texNames[i] = "";
    }
    texCount = 0;
    texNameCount = 0;
}

// Returns the material to its freshly constructed state. Deleting a sub-material runs its own
// Clear through the destructor, so a whole tree of sub-materials goes at once.
void DMaterial::Clear()
{
    for (int i = 0; i < MAX_SUBMATERIALS; i++)
    {
        delete subMaterials[i];
        subMaterials[i] = nullptr;
    }
    subCount = 0;
    for (int i = 0; i < MAX_PASSES; i++)
    {
        delete layers[i];
        layers[i] = nullptr;
    }
    // Pass 0 is the material itself, so the count starts at 1 and extra layers take the slots from
    // 1 on.
    passCount = 1;
    ReleaseTextures();

    name = "";
    name2 = "";
    flags = 0;
    createFlags = 0;
    SetRGBA(ambient, 0.2f, 0.2f, 0.2f, 0.2f);
    SetRGBA(diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    SetRGBA(specular, 0, 0, 0, 1.0f);
    SetRGBA(emission, 0, 0, 0, 1.0f);
    shininess = 0;
    transparency = 0;
    blendMode = 0;
    const float uvwDefaults[7] = {0, 0, 1, 1, 0, 0, 0};
    memcpy(uvw, uvwDefaults, sizeof(uvw));
    // The shader was only looked up, not created here, so the pointer is dropped without a delete.
    shader = nullptr;
}

// Reads one material record as a run of tagged chunks until "MEND" or the end of the file; both
// count as success. False means a negative count or length, too deep nesting, no memory or a
// refused sub-material. Known chunks are read field by field without using their length, so each
// branch must consume its whole body. Fields whose chunk is absent keep their earlier values,
// apart from createFlags.
bool DMaterial::ImportKMF(QFile *file, DGeode *geode, int depth)
{
    const char *gname = geode ? geode->GetName() : "?";
    char tag[4];
    int32_t len = 0;
    // The record's own tag and length are consumed unchecked; the loop below relies on the tags
    // inside the record instead.
    kmf::ReadTag(file, tag);
    kmf::ReadInt(file, len);
    createFlags = 0;

    for (;;)
    {
        // "MEND" carries no length, so it must be recognised before the length is read.
        if (!kmf::ReadTag(file, tag) || TagIs(tag, "MEND"))
            break;
        if (!kmf::ReadInt(file, len))
            break;
        if (TagIs(tag, "MCOL"))
        {
            float v[17];
            // Four RGBA colours of 16 bytes each come first, and the shininess is the 17th float.
            if (!kmf::ReadFloats(file, v, 17))
                break;
            memcpy(ambient, v, 16);
            memcpy(diffuse, v + 4, 16);
            memcpy(specular, v + 8, 16);
            memcpy(emission, v + 12, 16);
            shininess = v[16];
            // One zero alpha resets all four: a diffuse alpha of 0.5 beside an emission alpha of 0
            // becomes 1 as well.
            if (ambient[3] == 0.0f || diffuse[3] == 0.0f || specular[3] == 0.0f || emission[3] == 0.0f)
            {
                if (!alphaWarned)
                {
                    alphaWarned = true;
                    QWarn("KMF '%s' contains alpha=0 for certain colors, which may make objects transparent!", gname);
                    QWarn("This warning will only be issued once.");
                }
                ambient[3] = diffuse[3] = specular[3] = emission[3] = 1.0f;
            }
        }
        else if (TagIs(tag, "MHDR"))
        {
            QString raw, second;
            file->Read(raw);
            file->Read(second);
            // Only the cleaned name is kept, so an export writes that one and not the text read
            // here.
            DCleanMaterialName(raw.GetText(), name);
            name2 = second.GetText();
            DShaderRender *queue = dlibSettings.shaderRender;
            // The lookup needs the name just read, and the "MTEX" branch tests its result, so this
            // chunk has to come before "MTEX" for a shader to replace the textures.
            if (queue)
            {
                // The shader key: the model file's folder as the mod names it (as shader names
                // are made) and the material name, lower case.
                std::string key = QModFolder(geode ? geode->GetName() : "");
                key += name.GetText();
                LowerCase(key);
                shader = queue->FindShader(key.c_str());
            }
        }
        else if (TagIs(tag, "MTRA"))
        {
            kmf::ReadInt(file, transparency);
            kmf::ReadInt(file, blendMode);
            if (blendMode != 0)
                flags |= DMF_TRANSPARENT;
        }
        else if (TagIs(tag, "MCFL"))
        {
            // Merely stored here; the environment map flag is acted on after the loop.
            kmf::ReadInt(file, createFlags);
        }
        else if (TagIs(tag, "MUVW"))
        {
            // ReadFloats stores nothing on a short read, so uvw then keeps its previous values.
            kmf::ReadFloats(file, uvw, 7);
        }
        else if (TagIs(tag, "MTEX"))
        {
            int32_t t = 0;
            kmf::ReadInt(file, t);
            if (t < 0)
            {
                QWarn("KMF '%s': negative count %d in '%s' chunk", gname, t, "MTEX");
                return false;
            }
            // A second MTEX chunk replaces the textures of the first.
            ReleaseTextures();
            // The end-of-file test stops a large count in a truncated file from looping on.
            // Strings beyond MAX_TEXTURES are still read, because the next tag follows the last
            // string.
            for (int i = 0; i < t && !file->IsEOF(); i++)
            {
                QString s;
                file->Read(s);
                std::string tex = s.GetText();
                LowerCase(tex);
                // Names are recorded even when a shader takes over, so that WriteKMF can write
                // them again.
                if (texNameCount < MAX_TEXTURES)
                    texNames[texNameCount++] = tex.c_str();
                if (shader)
                    continue;
                // Passes the name in its original case, because AddTexture falls back to that
                // spelling when the lower-case file does not exist.
                std::string path = std::string("images/") + s.GetText();
                AddTexture(path.c_str(), geode);
            }
        }
        else if (TagIs(tag, "MSUB"))
        {
            int32_t s = 0;
            kmf::ReadInt(file, s);
            if (s < 0)
            {
                QWarn("KMF '%s': negative count %d in '%s' chunk", gname, s, "MSUB");
                return false;
            }
            // Each level of sub-materials is a recursive call, so this limit bounds the stack a
            // file can make the reader use.
            if (depth >= MAX_SUB_DEPTH)
            {
                QWarn("KMF '%s': sub-materials nested deeper than %d", gname, MAX_SUB_DEPTH);
                return false;
            }
            // Records beyond the limit are not read by the loop below; their "MATL" tags then
            // arrive at the unknown-chunk branch.
            if (s > MAX_SUBMATERIALS)
            {
                QWarn("DMaterial:ImportKMF(); %d sub-materials but max=%d", s, MAX_SUBMATERIALS);
                s = MAX_SUBMATERIALS;
            }
            // A repeated "MSUB" chunk replaces the earlier sub-materials, which are deleted first
            // so that they do not leak.
            for (int i = 0; i < MAX_SUBMATERIALS; i++)
            {
                delete subMaterials[i];
                subMaterials[i] = nullptr;
            }
            subCount = 0;
            for (int i = 0; i < s && !file->IsEOF(); i++)
            {
                DMaterial *sub = new (std::nothrow) DMaterial();
                if (!sub)
                {
                    QWarn("DGeob:ImportKMF(%s); out of memory", gname);
                    return false;
                }
                // Stored and counted before it is read, so that Clear deletes it even when its
                // import fails halfway.
                subMaterials[i] = sub;
                subCount = i + 1;
                if (!sub->ImportKMF(file, geode, depth + 1))
                    return false;
            }
        }
        else
        {
            QDebug("Unknown chunk '%s'\n", TagText(tag).text);
            // This is the one branch that depends on the length, so a negative value is refused
            // instead of being passed to Seek.
            if (len < 0)
            {
                QWarn("KMF '%s': negative length %d of chunk '%s'", gname, len, TagText(tag).text);
                return false;
            }
            file->Seek(len, 2);
        }
    }

    // Runs after the loop, so a record cut short by the end of the file still gets its layer,
    // while a refused one returned earlier.
    if (createFlags & DMCF_ENVMAP)
    {
        DTexture *env = dlibSettings.defaultEnvMap;
        if (env)
        {
            DMaterialLayer *layer = new (std::nothrow) DMaterialLayer();
            if (layer)
            {
                layer->texture = env;
                layer->mode = DML_SPHEREMAP;
                layer->factor = 0.4f;
                // AddLayer takes ownership only when it succeeds, so a rejected layer has to be
                // deleted here.
                if (!AddLayer(layer))
                    delete layer;
            }
        }
        else if (!envMapWarned)
        {
            envMapWarned = true;
            QWarn("DMaterial:ImportKMF(); can't create envmap; lacking default");
        }
    }
    return true;
}

// The whole record is built in memory first, because chunk lengths are patched in afterwards.
// False means a null file or a short write.
bool DMaterial::ExportKMF(QFile *file) const
{
    kmf::Writer w;
    WriteKMF(w);
    return w.Flush(file);
}

// Writes the chunks in an order ImportKMF can use, with the name ahead of the textures. Begin and
// End must pair up around each body: "MCOL", for instance, gets length 68 for its 17 floats.
// Sub-materials append to the same buffer, so their records nest inside "MSUB".
void DMaterial::WriteKMF(kmf::Writer &w) const
{
    size_t rec = w.Begin("MATL");
    size_t c = w.Begin("MHDR");
    w.String(name.GetText());
    w.String(name2.GetText());
    w.End(c);
    c = w.Begin("MCOL");
    w.Floats(ambient, 4);
    w.Floats(diffuse, 4);
    w.Floats(specular, 4);
    w.Floats(emission, 4);
    w.Float(shininess);
    w.End(c);
    c = w.Begin("MTRA");
    w.Int(transparency);
    w.Int(blendMode);
    w.End(c);
    c = w.Begin("MCFL");
    w.Int(createFlags);
    w.End(c);
    c = w.Begin("MUVW");
    w.Floats(uvw, 7);
    w.End(c);
    if (texNameCount > 0)
    {
        // The list comes from texNames and not from the loaded textures; a texture added through
        // AddTexture alone does not appear in it.
        c = w.Begin("MTEX");
        w.Int(texNameCount);
        for (int i = 0; i < texNameCount; i++)
            w.String(texNames[i].GetText());
        w.End(c);
    }
    if (subCount > 0)
    {
        c = w.Begin("MSUB");
        w.Int(subCount);
        for (int i = 0; i < subCount; i++)
        {
            if (subMaterials[i])
                subMaterials[i]->WriteKMF(w);
            else
            {
                // A null slot is written as a default material, so the number of records matches
                // the count and later sub-materials keep their index.
                DMaterial empty;
                empty.WriteKMF(w);
            }
        }
        w.End(c);
    }
    // The end tag goes in before the record is closed, so the record's length includes its 4
    // bytes.
    w.Tag("MEND");
    w.End(rec);
}

// Fills the next texture slot from the shared pool, the registry or a texture of its own, in that
// order. False when the slots are full or no texture could be made; the slots and texCount are
// then unchanged.
bool DMaterial::AddTexture(const char *fileName, DGeode *geode)
{
    // The pool knows textures by their lower-case base name.
    const std::string given = fileName ? fileName : "";
    std::string fname = given;
    LowerCase(fname);
    if (texCount >= MAX_TEXTURES)
        return false;
    const std::string baseName = QFileNamePart(fname.c_str());
    const char *base = baseName.c_str();
    // A material without a name takes that of its first texture.
    if (texCount == 0 && name.IsEmpty())
        name = base;

    // A hit in the pool ends the search before the disk or the registry is touched.
    DTexturePool *pool = dlibSettings.texturePool;
    if (dlibSettings.ShareTextures() && pool)
    {
        DTexture *shared = pool->Find(base);
        if (shared)
        {
            textures[texCount] = shared;
            texOwned[texCount] = false;
            // The texture object is shared, so this wrap setting also applies to the other
            // materials that use it.
            shared->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
            texCount++;
            return true;
        }
    }

    // With a registry the picture belongs to it, keyed by path like the shader maps: a file
    // used by several materials is read once, and a change on disk is re-read into the same
    // texture object. Without one the material owns its texture, shared through the pool. Either
    // way a picture that cannot be read becomes a red stand-in, which keeps the material
    // drawable and makes the missing image obvious (without a GL context, in tools and tests
    // that only read models, the texture is a record of its name and flags).
    //
    // The file: the name in lower case (as this loader always read it), else the name as given,
    // else matched ignoring letter case and separators, with a warning that the mod names it so.
    std::string found;
    if (!QFileExists(fname.c_str()))
    {
        if (QFileExists(given.c_str()))
            fname = given;
        else if (QFindFile(given.c_str(), found))
            fname = QResolveFileName(given.c_str(), "Material texture");
    }
    if (!QFileExists(fname.c_str()))
        QWarn("Can't load material texture image '%s' (for %s)\n", fname.c_str(), geode ? geode->GetName() : "?");
    DTextureRegistry *registry = dlibSettings.textureRegistry;
    DTexture *tex = registry ? registry->Acquire(fname.c_str(), true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false)
                             : DMakeMapTexture(fname.c_str(), true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, false);
    if (!tex)
        return false;
    textures[texCount] = tex;
    // Ownership follows the source. Marking a registry texture as owned would make ReleaseTextures
    // delete an object that belongs to the registry.
    texOwned[texCount] = !registry;
    if (!registry && dlibSettings.ShareTextures() && pool)
        pool->Add(base, tex);
    texCount++;
    return true;
}

// The slot index is the pass number: on a cleared material the first layer goes to slot 1 and
// passCount becomes 2. The material deletes the layer later, but on false it stays with the
// caller.
bool DMaterial::AddLayer(DMaterialLayer *layer)
{
    if (passCount >= MAX_PASSES)
    {
        QWarn("DMaterial::AddLayer(); max (%d) reached", passCount);
        return false;
    }
    layers[passCount++] = layer;
    return true;
}

// Sets the GL state for one pass. Pass 0 applies the material's texture, colours and blending, and
// higher passes apply an extra layer. False means that the pass has no layer and nothing was
// changed.
bool DMaterial::PrepareToPaint(int pass)
{
    if (pass == 0)
    {
        // Without a texture, texturing must be switched off, or the geometry would pick up
        // whichever texture was bound last.
        if (texCount > 0 && textures[0])
        {
            textures[0]->Bind();
            glEnable(GL_TEXTURE_2D);
        }
        else
            glDisable(GL_TEXTURE_2D);
        glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
        glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
        glMaterialfv(GL_FRONT, GL_EMISSION, emission);
        glMaterialf(GL_FRONT, GL_SHININESS, shininess);
        if (blendMode == 0)
            glDisable(GL_BLEND);
        else if (blendMode == 1)
        {
            // Ordinary alpha blending. Replace mode takes the texture's colour without the
            // lighting, and depth writes are off so that these polygons do not hide what is drawn
            // behind them later.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_BLEND);
            glColor4f(1, 1, 1, 1);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
            glDepthMask(GL_FALSE);
        }
        else
        {
            // Other modes are drawn opaque, with a warning each time the pass is prepared.
            QWarn("DMaterial:PrepareToPaint; unsupported blend mode %d", blendMode);
            glDisable(GL_BLEND);
        }
        return true;
    }
    DMaterialLayer *layer = GetLayer(pass);
    if (!layer)
        return false;
    if (layer->texture)
        layer->texture->Bind();
    if (layer->mode == DML_SPHEREMAP)
    {
        // GL derives the coordinates from the normals and the view direction, so the mesh needs no
        // texture coordinates for this layer.
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    QGLContext *ctx = QGLContext::GetCurrent();
    // The function pointer is tested along with the extension, since calling it unresolved would
    // crash.
    if (ctx && ctx->HasExtension(GLEXT_BLEND_COLOR) && glBlendColor)
    {
        // Mixes the layer over the earlier passes by its factor. With 0.4, a layer value of 1.0
        // over a stored 0.5 gives 0.4 * 1.0 + 0.6 * 0.5 = 0.7.
        glBlendFunc(GL_CONSTANT_COLOR, GL_ONE_MINUS_CONSTANT_COLOR);
        glBlendColor(layer->factor, layer->factor, layer->factor, layer->factor);
        glEnable(GL_BLEND);
        if (ctx->HasExtension(GLEXT_TEXENV_ADD))
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    }
    return true;
}

// Call it after drawing a prepared pass. The pass number is not used, because disabling coordinate
// generation that was not enabled has no effect.
void DMaterial::FinishPaint(int pass)
{
    (void)pass;
    if (texCount > 0)
    {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    // Undoes the replace mode set by pass 0, so that later textured geometry is lit again;
    // modulate is the GL default.
    if (blendMode == 1)
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}
