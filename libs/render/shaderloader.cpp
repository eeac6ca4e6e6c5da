// The shader file loader: one "shader_" group of an info tree becomes one DShader. Also the
// shaders made from model materials and the render queue's file loading.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/material.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/shaderwriter.h"
#include "render/texture.h"
#include "render/texture_registry.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"

namespace {

const char SHADER_PREFIX[] = "shader_";
const int SHADER_PREFIX_LEN = 7;
const int MAX_WORDS = 8;

// A value split at blanks (and tabs) into at most MAX_WORDS words; the rest is dropped.
struct Words
{
    char buf[INFO_MAX_VALUE + 1];
    char *word[MAX_WORDS];
    int count;

    explicit Words(const char *text) : count(0)
    {
        snprintf(buf, sizeof(buf), "%s", text ? text : "");
        char *p = buf;
        while (*p && count < MAX_WORDS)
        {
            while (*p == ' ' || *p == '\t')
                *p++ = 0;
            if (!*p)
                break;
            word[count++] = p;
            while (*p && *p != ' ' && *p != '\t')
                p++;
        }
        for (int i = count; i < MAX_WORDS; i++)
            word[i] = nullptr;
        if (*p)
            *p = 0;
    }
    const char *Get(int i) const { return (i >= 0 && i < count) ? word[i] : ""; }
};

// A value with the blanks around it removed: the info format keeps the blanks that follow
// "=", and a word such as " add" is meant as "add".
struct Trimmed
{
    char buf[INFO_MAX_VALUE + 1];

    explicit Trimmed(const char *text)
    {
        if (!text)
            text = "";
        while (*text == ' ' || *text == '\t')
            text++;
        snprintf(buf, sizeof(buf), "%s", text);
        size_t n = strlen(buf);
        while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t' || buf[n - 1] == '\r'))
            buf[--n] = 0;
    }
    const char *Get() const { return buf; }
};

// The tree Parse reads and the line of the entry it looked up last that the file has: the
// warnings that follow are about that entry (see DShaderLoader::CurrentLine).
QInfo *readingInfo = nullptr;
int readingLine = 0;

void MarkEntry(const QInfoNode *n)
{
    if (n && n->line > 0)
        readingLine = n->line;
}

void MarkPath(const char *path)
{
    if (readingInfo)
        MarkEntry(readingInfo->FindNode(path));
}

// A key path "<group>.<key>" or "<group>.layer<i>.<key>". Making one marks its entry as the one
// being read.
struct Key
{
    char buf[512];

    Key(const char *group, const char *key)
    {
        snprintf(buf, sizeof(buf), "%s.%s", group, key);
        MarkPath(buf);
    }
    Key(const char *group, int layer, const char *key)
    {
        snprintf(buf, sizeof(buf), "%s.layer%d.%s", group, layer, key);
        MarkPath(buf);
    }
    operator const char *() const { return buf; }
};

void SetBit(uint32_t &flags, uint32_t bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

void ParseBlend(QInfo *info, const char *group, int i, DShader *shader, DShaderLayer *l)
{
    Key key(group, i, "blendfunc");
    QString value;
    if (!info->GetString(key, value))
    {
        if (i == 0)
        {
            SetBit(l->flags, DSL_BLEND, false);
            return;
        }
        char layerPath[512];
        snprintf(layerPath, sizeof layerPath, "%s.layer%d", group, i);
        MarkPath(layerPath); // the warning is about the layer, which lacks the key
        QWarn("DShaderLoader: %s has no blendfunc for layer %d; implicitly added", shader->GetName(), i);
        l->flags |= DSL_BLEND;
        l->blendSrc = GL_SRC_ALPHA;
        l->blendDst = GL_ONE_MINUS_SRC_ALPHA;
        return;
    }

    l->flags |= DSL_BLEND;
    Words w(value);
    const char *v = w.Get(0);
    if (w.count == 1 && strcmp(v, "none") == 0)
    {
        // Blending switched off, as the "No blend func" operation leaves it; on a layer past
        // the first this differs from leaving the key out.
        SetBit(l->flags, DSL_BLEND, false);
        l->blendSrc = GL_ONE;
        l->blendDst = GL_ONE;
    }
    else if (w.count == 1 && strcmp(v, "filter") == 0)
    {
        l->blendSrc = GL_ZERO;
        l->blendDst = GL_SRC_COLOR;
    }
    else if (w.count == 1 && strcmp(v, "add") == 0)
    {
        l->blendSrc = GL_ONE;
        l->blendDst = GL_ONE;
    }
    else if (w.count == 1 && strcmp(v, "blend") == 0)
    {
        l->blendSrc = GL_SRC_ALPHA;
        l->blendDst = GL_ONE_MINUS_SRC_ALPHA;
    }
    else if (w.count == 0)
    {
        QWarn("Unknown blendfunc (%s=%s)", (const char *)key, value.GetText());
    }
    else
    {
        l->blendSrc = DShaderLoader::ParseBlendFactor(w.Get(0));
        if (w.count >= 2)
        {
            l->blendDst = DShaderLoader::ParseBlendFactor(w.Get(1));
            // One and zero draw as without blending; the blend chooser switches blending off
            // for this pair, and the file says the same.
            if (l->blendSrc == GL_ONE && l->blendDst == GL_ZERO)
                SetBit(l->flags, DSL_BLEND, false);
        }
        else
            QWarn("Unknown blendfunc (%s=%s)", (const char *)key, value.GetText());
    }
}

void ParseAlpha(QInfo *info, const char *group, int i, DShader *shader, DShaderLayer *l)
{
    QString value;
    if (!info->GetString(Key(group, i, "alphafunc"), value))
    {
        if (i > 0)
        {
            l->alphaFunc = shader->layer[i - 1].alphaFunc;
            l->alphaRef = shader->layer[i - 1].alphaRef;
        }
        return;
    }
    Words w(value);
    if (w.count < 1)
    {
        QWarn("Alpha func syntax error (%s)", value.GetText());
        return;
    }
    l->alphaFunc = DShaderLoader::ParseCompareFunc(w.Get(0));
    if (l->alphaFunc == GL_ALWAYS)
        return;
    if (w.count < 2)
    {
        QWarn("Alpha func syntax error (%s)", value.GetText());
        return;
    }
    long v = strtol(w.Get(1), nullptr, 10);
    if (v > 1000000L)
        v = 1000000L;
    if (v < -1000000L)
        v = -1000000L;
    float ref = (float)v / 255.0f;
    if (ref < 0.0f || ref > 1.0f)
        QWarn("Alpha reference value (%s) out of range 0..255", w.Get(1));
    l->alphaRef = ref;
}

// "combiner <mode> <src0> <op0> <src1> <op1> <src2> <op2>": the words after the keyword set
// the combine mode, then source and operand 0, 1 and 2; missing words leave their fields.
void ParseTexEnvLine(QInfo *info, const char *group, int i, DShaderLayer *l)
{
    QString value;
    info->GetString(Key(group, i, "texenv"), value);
    Trimmed t(value);
    l->texEnv = DShaderLoader::ParseTexEnv(t.Get());
    if (l->texEnv != GL_COMBINE_ARB)
        return;
    QDebug("Combiner?\n");
    Words w(t.Get());
    if (w.count < 2)
    {
        QWarn("Combine '%s' syntax error", value.GetText());
        l->texEnv = GL_REPLACE;
        return;
    }
    l->combineRGB = DShaderLoader::ParseTexEnv(w.Get(1));
    for (int k = 0; k < 3; k++)
    {
        if (w.count > 2 + 2 * k)
            l->combineSrc[k] = DShaderLoader::ParseTexEnv(w.Get(2 + 2 * k));
        if (w.count > 3 + 2 * k)
            l->combineOp[k] = DShaderLoader::ParseTexEnv(w.Get(3 + 2 * k));
    }
}

// The cube map a special map name stands for (0 or 1), or -1 for a file name.
static int CubeMapIndex(const char *m)
{
    if (strcmp(m, "$cubemap0") == 0 || strcmp(m, "$trackenvmap") == 0)
        return 0;
    if (strcmp(m, "$cubemap1") == 0 || strcmp(m, "$tracksunmap") == 0)
        return 1;
    return -1;
}

bool IsKey(const char *const *keys, const char *name)
{
    for (; *keys; keys++)
        if (strcmp(*keys, name) == 0)
            return true;
    return false;
}

// Edits (insert, delete, change or swap two neighbours) between two short words; 3 means "3 or
// more", which is all a typo hint needs.
int Distance(const char *a, const char *b)
{
    const int MAX = 32;
    int la = (int)strlen(a), lb = (int)strlen(b);
    if (la >= MAX || lb >= MAX || abs(la - lb) > 2)
        return 3;
    int d[MAX + 1][MAX + 1];
    for (int i = 0; i <= la; i++)
        d[i][0] = i;
    for (int j = 0; j <= lb; j++)
        d[0][j] = j;
    for (int i = 1; i <= la; i++)
        for (int j = 1; j <= lb; j++)
        {
            int v = d[i - 1][j - 1] + (a[i - 1] != b[j - 1]);
            v = std::min(v, std::min(d[i - 1][j], d[i][j - 1]) + 1);
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, d[i - 2][j - 2] + 1);
            d[i][j] = v;
        }
    return std::min(d[la][lb], 3);
}

void WarnUnknownKey(const DShader *shader, const QInfoNode *n, const char *const *keys, const char *extra)
{
    const char *best = nullptr;
    int bestDistance = 3;
    for (const char *const *k = keys; *k; k++)
    {
        int dist = Distance(n->name, *k);
        if (dist < bestDistance)
        {
            best = *k;
            bestDistance = dist;
        }
    }
    if (extra && Distance(n->name, extra) < bestDistance)
        best = extra;
    MarkEntry(n);
    if (best)
        QWarn("Shader %s: unknown key '%s' (did you mean '%s'?)", shader->GetName(), n->name, best);
    else
        QWarn("Shader %s: unknown key '%s'", shader->GetName(), n->name);
}

// The number of a layer group's name as the loader spells it ("layer0", "layer12"), else -1.
int LayerNumber(const char *name)
{
    if (strncmp(name, "layer", 5) != 0)
        return -1;
    const char *d = name + 5;
    size_t n = strlen(d);
    if (n == 0 || n > 4 || (d[0] == '0' && n > 1) || strspn(d, "0123456789") != n)
        return -1;
    return atoi(d);
}

// Entries of the shader group the loader does not read: keys it does not know (likely typos,
// which would otherwise leave their setting at its default without a word) and layers after
// the first one without a map.
void WarnUnread(QInfo *info, const char *group, const DShader *shader)
{
    const QInfoNode *g = info->FindNode(group);
    if (!g || g->kind != INFO_GROUP)
        return;
    const int layers = shader->layerCount;
    for (const QInfoNode *n = g->child; n; n = n->next)
    {
        if (n->kind == INFO_COMMENT)
            continue;
        int layer = LayerNumber(n->name);
        if (layer < 0)
        {
            if (!IsKey(dShaderKeys, n->name))
                WarnUnknownKey(shader, n, dShaderKeys, nullptr);
            continue;
        }
        if (layer >= DSHADER_MAX_LAYERS)
        {
            MarkEntry(n);
            QWarn("Shader %s: %s is never read (at most %d layers)", shader->GetName(), n->name, DSHADER_MAX_LAYERS);
        }
        else if (layer > layers)
        {
            MarkEntry(n);
            QWarn("Shader %s: %s is never read (layer%d has no map)", shader->GetName(), n->name, layers);
        }
        else if (layer == layers && layers > 0)
        {
            MarkEntry(n);
            QWarn("Shader %s: %s has no map; it is not read", shader->GetName(), n->name);
        }
        else if (layer < layers)
        {
            for (const QInfoNode *k = n->child; k; k = k->next)
                if (k->kind != INFO_COMMENT && !IsKey(dLayerKeys, k->name) && strcmp(k->name, "texscale") != 0)
                    WarnUnknownKey(shader, k, dLayerKeys, "texscale");
        }
    }
}

} // namespace

bool DShaderLoader::Parse(QInfo *info, const char *group, DShader *shader, const char *dir, bool loadTextures,
                          bool checkMaps)
{
    readingLine = 0;
    if (!dir)
        dir = "";
    if (!group)
        group = "";
    if (strncmp(group, SHADER_PREFIX, SHADER_PREFIX_LEN) != 0)
    {
        QWarn("DShaderLoader:Parse(); shader path doesn't start with 'shader_'");
        QWarn("  shader %s%s ignored", dir, group);
        return false;
    }
    if (!info || !shader)
        return false;

    // The same form the model loader builds for a material: directory and name, lower case.
    size_t nameLen = strlen(dir) + strlen(group) + 1;
    char *fullName = new char[nameLen];
    snprintf(fullName, nameLen, "%s%s", dir, group + SHADER_PREFIX_LEN);
    shader->name = fullName;
    delete[] fullName;
    shader->name.ToLower();

    readingInfo = info;
    MarkPath(group);
    QString word;
    info->GetString(Key(group, "cull"), word);
    QDebug("cull: %s\n", word.GetText());
    shader->flags &= ~(uint32_t)(DSHADER_CULL_BACK | DSHADER_CULL_FRONT);
    shader->flags |= ParseCull(Trimmed(word).Get());
    SetBit(shader->flags, DSHADER_FOG, info->GetInt(Key(group, "fog"), 1) != 0);
    SetBit(shader->flags, DSHADER_SKY, info->GetInt(Key(group, "sky"), 0) != 0);

    int i;
    for (i = 0; i < DSHADER_MAX_LAYERS; i++)
    {
        DShaderLayer *l = &shader->layer[i];

        bool mipmap = info->GetInt(Key(group, i, "mipmap"), 1) != 0;
        SetBit(l->flags, DSL_MIPMAP, mipmap);
        info->GetString(Key(group, i, "mag_filter"), word, "linear");
        l->magFilter = ParseFilter(Trimmed(word).Get());
        info->GetString(Key(group, i, "min_filter"), word, mipmap ? "linear_mipmap_linear" : "nearest");
        l->minFilter = ParseFilter(Trimmed(word).Get());

        info->GetString(Key(group, i, "map"), word);
        Trimmed map(word);
        if (!map.Get()[0])
        {
            if (i == 0)
            {
                MarkPath(group);
                QWarn("Shader %s: no layers defined (need map)", shader->GetName());
            }
            break;
        }

        const char *m = map.Get();
        if (loadTextures)
            l->texture = ResolveMap(dir, l, m, shader->GetName());
        else
        {
            l->texture = nullptr;
            if (checkMaps && CubeMapIndex(m) < 0)
                DCheckMapPicture(DShaderLoader::MapFile(dir, m).c_str());
        }

        ParseBlend(info, group, i, shader, l);

        if (info->GetString(Key(group, i, "depthfunc"), word))
        {
            l->depthFunc = ParseCompareFunc(Trimmed(word).Get());
            SetBit(l->flags, DSL_DEPTH_TEST_OFF, l->depthFunc == GL_ALWAYS);
        }
        else
        {
            l->depthFunc = GL_LEQUAL;
            SetBit(l->flags, DSL_DEPTH_TEST_OFF, false);
        }
        SetBit(l->flags, DSL_DEPTH_WRITE, info->GetInt(Key(group, i, "depthwrite"), 1) != 0);

        ParseAlpha(info, group, i, shader, l);
        ParseTexEnvLine(info, group, i, l);

        static const char *const scaleKeys[4] = {"texscale_s", "texscale_t", "texscale_r", "texscale_q"};
        for (int k = 0; k < 4; k++)
            l->texScale[k] = info->GetFloat(Key(group, i, scaleKeys[k]), 1.0f);
        if (info->GetString(Key(group, i, "texscale"), word))
        {
            float s = info->GetFloat(Key(group, i, "texscale"), 1.0f);
            l->texScale[0] = l->texScale[1] = l->texScale[2] = s;
        }

        static const char *const genKeys[4] = {"texgen_s", "texgen_t", "texgen_r", "texgen_q"};
        for (int k = 0; k < 4; k++)
        {
            info->GetString(Key(group, i, genKeys[k]), word);
            l->texGen[k] = ParseTexGen(Trimmed(word).Get());
        }

        l->shininess = info->GetInt(Key(group, i, "shininess"), 0);
        info->GetFloats(Key(group, i, "specular"), 4, l->specular);
        info->GetFloats(Key(group, i, "emission"), 4, l->emission);
    }
    shader->layerCount = i;
    WarnUnread(info, group, shader);
    readingInfo = nullptr;
    return true;
}

std::string DShaderLoader::MapFile(const char *dir, const char *map)
{
    if (!dir)
        dir = "";
    if (!map)
        map = "";
    return dir[0] && !QIsAbsolutePath(map) ? std::string(dir) + "/" + map : std::string(map);
}

DTexture *DShaderLoader::ResolveMap(const char *dir, DShaderLayer *l, const char *m, const char *shaderName)
{
    int cube = CubeMapIndex(m);
    if (cube < 0)
        return CreateMapTexture(dir, l, m);
    DRenderer *r = DGetRenderer();
    if (!r)
        QWarn("DShaderLoader: could not resolve %s (for %s)", m, shaderName ? shaderName : "");
    return r ? r->GetCubeMap(cube) : nullptr;
}

int DShaderLoader::CurrentLine()
{
    return readingLine;
}

DTexture *DShaderLoader::CreateMapTexture(const char *dir, DShaderLayer *layer, const char *map)
{
    if (!dir)
        dir = "";
    if (!map)
        map = "";
    const char *baseName = QFileNamePart(map);

    if (dlibSettings.ShareTextures() && dlibSettings.texturePool)
    {
        DTexture *shared = dlibSettings.texturePool->Find(baseName);
        if (shared)
        {
            shared->SetWrap(GL_REPEAT, GL_REPEAT, GL_REPEAT);
            return shared;
        }
    }

    // With a registry the texture belongs to it: one per file and sampling, reloadable in place.
    std::string path = DShaderLoader::MapFile(dir, map);
    bool mipmap = layer ? (layer->flags & DSL_MIPMAP) != 0 : true;
    GLint minFilter = layer ? layer->minFilter : GL_LINEAR_MIPMAP_LINEAR;
    GLint magFilter = layer ? layer->magFilter : GL_LINEAR;
    if (DTextureRegistry *registry = dlibSettings.textureRegistry)
        return registry->Acquire(path.c_str(), mipmap, minFilter, magFilter);

    DTexture *tex = DMakeMapTexture(path.c_str(), mipmap, minFilter, magFilter);
    if (dlibSettings.ShareTextures() && dlibSettings.texturePool)
        dlibSettings.texturePool->Add(baseName, tex);
    return tex;
}

bool DShader::CreateFromMaterial(DMaterial *material)
{
    DTexture *tex = material ? material->GetTexture(0) : nullptr;
    if (!tex)
    {
        QWarn("DShader:CreateFromMaterial(); need a texture");
        layerCount = 0;
        return false;
    }
    name = tex->GetName();
    layerCount = 1;

    DShaderLayer *l = &layer[0];
    l->flags |= DSL_DEPTH_WRITE;
    if (material->flags & DMF_TRANSPARENT)
    {
        l->flags &= ~(uint32_t)DSL_DEPTH_WRITE;
        l->flags |= DSL_BLEND;
        l->blendSrc = GL_SRC_ALPHA;
        l->blendDst = GL_ONE_MINUS_SRC_ALPHA;
    }
    else
    {
        l->blendSrc = GL_ONE;
        l->blendDst = GL_ZERO;
    }
    l->texEnv = GL_MODULATE;
    l->texture = tex;
    for (int k = 0; k < 4; k++)
    {
        l->ambient[k] = material->ambient[k];
        l->diffuse[k] = material->diffuse[k];
        l->specular[k] = material->specular[k];
        l->emission[k] = material->emission[k];
    }
    // Truncated to an integer; a damaged model's value is kept within the int range.
    float sh = material->shininess;
    if (!(sh > -1e6f))
        sh = sh < 0.0f ? -1e6f : 0.0f;
    if (sh > 1e6f)
        sh = 1e6f;
    l->shininess = (int)sh;
    return true;
}

bool DShaderRender::LoadShaders(const char *path)
{
    if (!path)
        path = "";
    // Shaders are named after the file's folder as the mod names it, which is also where their
    // map names are read from.
    const std::string dir = QModFolder(path);

    QInfo info(path);
    QInfoIterator it(&info, "");
    QString entry;
    while (it.Next(entry))
    {
        if (strncmp(entry.GetText(), SHADER_PREFIX, SHADER_PREFIX_LEN) != 0)
            continue;
        DShader *shader = new DShader;
        DShaderLoader::Parse(&info, entry.GetText(), shader, dir.c_str());
        int before = shaderCount;
        Add(shader);
        if (shaderCount == before)
            delete shader;
    }
    return true;
}
