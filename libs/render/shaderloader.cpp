// The shader file loader: one "shader_" group of an info tree becomes one DShader. Also the
// shaders made from model materials and the render queue's file loading.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "render/material.h"
#include "render/renderer.h"
#include "render/shader.h"
#include "render/shaderrender.h"
#include "render/shadervalue.h"
#include "render/shaderwriter.h"
#include "render/texture.h"
#include "render/texture_registry.h"
#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/logtake.h"
#include "vireo/pathname.h"

namespace {

const char SHADER_PREFIX[] = "shader_";
const int SHADER_PREFIX_LEN = 7;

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

// A key path "<group>.<key>" or "<group>.layer<i>.<key>".
struct Key
{
    char buf[512];
    size_t local; // where the part after the group starts ("layer0.map")

    Key(const char *group, const char *key)
    {
        snprintf(buf, sizeof(buf), "%s.%s", group, key);
        local = std::min(strlen(group) + 1, strlen(buf));
    }
    Key(const char *group, int layer, const char *key)
    {
        snprintf(buf, sizeof(buf), "%s.layer%d.%s", group, layer, key);
        local = std::min(strlen(group) + 1, strlen(buf));
    }
    operator const char *() const { return buf; }
    const char *Local() const { return buf + local; }
};

// One shader group being read: its values go through the value readers, and every value that
// does not read as it is written gets a finding that names the key and says what is read. The
// findings go to the sink with the line of the entry read last: they are about that entry.
struct Reading
{
    QInfo *info;
    const char *group;
    const DShader *shader;
    const char *file;
    DShaderDiagnostics &sink;
    int line = 0;

    Reading(QInfo *info, const char *group, const DShader *shader, const DShaderParseOptions &options,
            DShaderDiagnostics &sink)
        : info(info), group(group), shader(shader), file(options.file ? options.file : ""), sink(sink)
    {
    }

    void Report(DDiagnosticSeverity severity, const char *text) { sink.Report(file, line, severity, text); }
    void Warn(const char *fmt, ...) QLOG_PRINTF(2, 3);
    // The entry is the one being read: the findings that follow are about it.
    void Mark(const QInfoNode *n)
    {
        if (n && n->line > 0)
            line = n->line;
    }
    void MarkPath(const char *path) { Mark(info->FindNode(path)); }

    // What code that speaks only through the log (the picture readers, the file-name lookup)
    // says while it runs is a finding about the entry being read. The findings go to the sink
    // once the hold is gone: a sink that logs them is heard at once.
    template <class Call> void Passing(Call call)
    {
        std::vector<std::pair<DDiagnosticSeverity, std::string>> said;
        {
            QLogHold hold;
            call();
            QLogTakeProblems(hold, [&](int level, const char *text) {
                said.push_back({(level & LOG_ERR) ? DDIAG_ERROR : DDIAG_WARNING, text});
            });
            hold.Release();
        }
        for (const auto &s : said)
            Report(s.first, s.second.c_str());
    }

    // The key's value as the getters deliver it, its entry marked; false when the key is missing.
    bool Text(const Key &key, QString &out)
    {
        MarkPath(key);
        const QInfoNode *n = info->FindNode(key);
        if (n && n->value && strlen(n->value) > (size_t)INFO_MAX_VALUE)
            Warn("Shader %s: %s is longer than %d characters; the rest is not read", shader->GetName(), key.Local(),
                 INFO_MAX_VALUE);
        return info->GetString(key, out);
    }

    // Reads a present key with reader(text, problem), which answers whether it took a value;
    // 'fallback' says what is read when it took none. False for a missing key.
    template <class Reader> bool Read(const Key &key, const std::string &fallback, Reader reader)
    {
        QString text;
        if (!Text(key, text))
            return false;
        // Comments stand on lines of their own; a value with one after it is read up to the ';',
        // as files have long relied on for integers, and told that the rest is not read.
        std::string value = text.GetText();
        size_t comment = value.find(';');
        if (comment != std::string::npos)
            value.resize(comment);
        std::string problem;
        bool read = reader(value.c_str(), problem);
        if (!read)
            problem += "; read as " + fallback;
        if (comment != std::string::npos)
            problem = (problem.empty() ? "" : problem + "; ") + "the text from ';' on is not read (comments stand on " +
                      "lines of their own)";
        if (problem.empty())
            return read;
        std::string shown = text.GetText();
        if (shown.size() > 60)
            shown = shown.substr(0, 57) + "...";
        Warn("Shader %s: %s=%s: %s", shader->GetName(), key.Local(), shown.c_str(), problem.c_str());
        return read;
    }

    bool Switch(const Key &key, bool def)
    {
        bool v = def;
        Read(key, def ? "1" : "0", [&](const char *t, std::string &p) { return DReadSwitch(t, v, p); });
        return v;
    }
    GLenum Word(const Key &key, const DKeywordTable &table, GLenum def)
    {
        GLenum v = def;
        const char *word = table.Word(def);
        Read(key, word ? word : "", [&](const char *t, std::string &p) { return DReadWord(t, table, v, p); });
        return v;
    }
    float Number(const Key &key, float def)
    {
        float v = def;
        char shown[32];
        snprintf(shown, sizeof shown, "%g", (double)def);
        Read(key, shown, [&](const char *t, std::string &p) { return DReadNumber(t, v, p); });
        return v;
    }
    int Integer(const Key &key, int lo, int hi, int def)
    {
        int v = def;
        Read(key, std::to_string(def), [&](const char *t, std::string &p) { return DReadInteger(t, lo, hi, v, p); });
        return v;
    }
    // Four numbers; a value that does not read leaves the colour as it is.
    void Color(const Key &key, float *c)
    {
        char shown[128];
        snprintf(shown, sizeof shown, "%g %g %g %g", (double)c[0], (double)c[1], (double)c[2], (double)c[3]);
        Read(key, shown, [&](const char *t, std::string &p) { return DReadNumbers(t, 4, c, p); });
    }
};

void Reading::Warn(const char *fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    Report(DDIAG_WARNING, text);
}

void SetBit(uint32_t &flags, uint32_t bit, bool on)
{
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
}

// A layer without "blendfunc" blends as "blend" past the first layer, with a warning.
void ParseBlend(Reading &r, int i, DShader *shader, DShaderLayer *l)
{
    Key key(r.group, i, "blendfunc");
    if (r.Read(key, i == 0 ? "no blending" : "blend", [&](const char *t, std::string &p) {
            return DReadBlend(t, l->flags, l->blendSrc, l->blendDst, p);
        }))
        return;
    if (i == 0)
    {
        SetBit(l->flags, DSL_BLEND, false);
        return;
    }
    QString value;
    if (!r.info->GetString(key, value))
    {
        char layerPath[512];
        snprintf(layerPath, sizeof layerPath, "%s.layer%d", r.group, i);
        r.MarkPath(layerPath); // the warning is about the layer, which lacks the key
        r.Warn("DShaderLoader: %s has no blendfunc for layer %d; implicitly added", shader->GetName(), i);
    }
    l->flags |= DSL_BLEND;
    l->blendSrc = GL_SRC_ALPHA;
    l->blendDst = GL_ONE_MINUS_SRC_ALPHA;
}

// A layer without "alphafunc" tests as the layer before it (the first: no test).
void ParseAlpha(Reading &r, int i, DShader *shader, DShaderLayer *l)
{
    if (r.Read(Key(r.group, i, "alphafunc"), i == 0 ? "always" : "the layer before's test",
               [&](const char *t, std::string &p) { return DReadAlphaFunc(t, l->alphaFunc, l->alphaRef, p); }))
        return;
    if (i > 0)
    {
        l->alphaFunc = shader->layer[i - 1].alphaFunc;
        l->alphaRef = shader->layer[i - 1].alphaRef;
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

void WarnUnknownKey(Reading &r, const QInfoNode *n, const char *const *keys, const char *extra)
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
    r.Mark(n);
    if (best)
        r.Warn("Shader %s: unknown key '%s' (did you mean '%s'?)", r.shader->GetName(), n->name, best);
    else
        r.Warn("Shader %s: unknown key '%s'", r.shader->GetName(), n->name);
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

// An entry of the same name earlier in the group: the one the loader reads instead of n.
const QInfoNode *Earlier(const QInfoNode *group, const QInfoNode *n)
{
    for (const QInfoNode *e = group->child; e && e != n; e = e->next)
        if (e->kind != INFO_COMMENT && strcmp(e->name, n->name) == 0)
            return e;
    return nullptr;
}

// Warns about an entry given again in its group: only the first is read.
bool WarnRepeated(Reading &r, const QInfoNode *group, const QInfoNode *n, const char *layer)
{
    const QInfoNode *first = Earlier(group, n);
    if (!first)
        return false;
    r.Mark(n);
    r.Warn("Shader %s: %s%s is given again; only the first, on line %d, is read", r.shader->GetName(), layer, n->name,
         first->line);
    return true;
}

// Entries of the shader group the loader does not read: keys it does not know (likely typos,
// which would otherwise leave their setting at its default without a word), keys given twice
// and layers after the first one without a map.
void WarnUnread(Reading &r)
{
    const QInfoNode *g = r.info->FindNode(r.group);
    if (!g || g->kind != INFO_GROUP)
        return;
    const int layers = r.shader->layerCount;
    for (const QInfoNode *n = g->child; n; n = n->next)
    {
        if (n->kind == INFO_COMMENT || WarnRepeated(r, g, n, ""))
            continue;
        int layer = LayerNumber(n->name);
        if (layer < 0)
        {
            if (!IsKey(dShaderKeys, n->name))
                WarnUnknownKey(r, n, dShaderKeys, nullptr);
            continue;
        }
        if (layer >= DSHADER_MAX_LAYERS)
        {
            r.Mark(n);
            r.Warn("Shader %s: %s is never read (at most %d layers)", r.shader->GetName(), n->name, DSHADER_MAX_LAYERS);
        }
        else if (layer > layers)
        {
            r.Mark(n);
            r.Warn("Shader %s: %s is never read (layer%d has no map)", r.shader->GetName(), n->name, layers);
        }
        else if (layer == layers && layers > 0)
        {
            r.Mark(n);
            r.Warn("Shader %s: %s has no map; it is not read", r.shader->GetName(), n->name);
        }
        else if (layer < layers)
        {
            std::string prefix = std::string(n->name) + ".";
            for (const QInfoNode *k = n->child; k; k = k->next)
            {
                if (k->kind == INFO_COMMENT || WarnRepeated(r, n, k, prefix.c_str()))
                    continue;
                if (!IsKey(dLayerKeys, k->name) && strcmp(k->name, "texscale") != 0)
                    WarnUnknownKey(r, k, dLayerKeys, "texscale");
            }
        }
    }
}

} // namespace

bool DShaderLoader::Parse(QInfo *info, const char *group, DShader *shader, const char *dir,
                          const DShaderParseOptions &options)
{
    DLogDiagnostics toLog;
    DShaderDiagnostics &sink = options.diagnostics ? *options.diagnostics : toLog;
    const char *file = options.file ? options.file : "";
    if (!dir)
        dir = "";
    if (!group)
        group = "";
    if (strncmp(group, SHADER_PREFIX, SHADER_PREFIX_LEN) != 0)
    {
        std::string text = std::string("DShaderLoader:Parse(); shader path doesn't start with 'shader_'; shader ") +
                           dir + group + " ignored";
        sink.Report(file, 0, DDIAG_WARNING, text.c_str());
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

    Reading r(info, group, shader, options, sink);
    r.MarkPath(group);
    QString word;
    shader->flags &= ~(uint32_t)(DSHADER_CULL_BACK | DSHADER_CULL_FRONT);
    shader->flags |= r.Word(Key(group, "cull"), dCullModes, DSHADER_CULL_BACK);
    SetBit(shader->flags, DSHADER_FOG, r.Switch(Key(group, "fog"), true));
    SetBit(shader->flags, DSHADER_SKY, r.Switch(Key(group, "sky"), false));

    int i;
    for (i = 0; i < DSHADER_MAX_LAYERS; i++)
    {
        DShaderLayer *l = &shader->layer[i];

        bool mipmap = r.Switch(Key(group, i, "mipmap"), true);
        SetBit(l->flags, DSL_MIPMAP, mipmap);
        l->magFilter = r.Word(Key(group, i, "mag_filter"), dMagFilters, GL_LINEAR);
        l->minFilter = r.Word(Key(group, i, "min_filter"), dFilters,
                              mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);

        r.Text(Key(group, i, "map"), word);
        Trimmed map(word);
        if (!map.Get()[0])
        {
            if (i == 0)
            {
                r.MarkPath(group);
                r.Warn("Shader %s: no layers defined (need map)", shader->GetName());
            }
            break;
        }

        const char *m = map.Get();
        l->texture = nullptr;
        if (options.loadTextures)
            r.Passing([&] { l->texture = ResolveMap(dir, l, m, shader->GetName()); });
        else if (options.checkMaps && CubeMapIndex(m) < 0)
            r.Passing([&] { DCheckMapPicture(DShaderLoader::MapFile(dir, m).c_str()); });

        ParseBlend(r, i, shader, l);

        l->depthFunc = r.Word(Key(group, i, "depthfunc"), dCompareFuncs, GL_LEQUAL);
        SetBit(l->flags, DSL_DEPTH_TEST_OFF, l->depthFunc == GL_ALWAYS);
        SetBit(l->flags, DSL_DEPTH_WRITE, r.Switch(Key(group, i, "depthwrite"), true));

        ParseAlpha(r, i, shader, l);
        l->texEnv = GL_MODULATE;
        r.Read(Key(group, i, "texenv"), "modulate",
               [&](const char *t, std::string &p) { return DReadTexEnv(t, *l, p); });

        static const char *const scaleKeys[4] = {"texscale_s", "texscale_t", "texscale_r", "texscale_q"};
        for (int k = 0; k < 4; k++)
            l->texScale[k] = r.Number(Key(group, i, scaleKeys[k]), 1.0f);
        float together;
        if (r.Read(Key(group, i, "texscale"), "as if missing",
                   [&](const char *t, std::string &p) { return DReadNumber(t, together, p); }))
        {
            l->texScale[0] = l->texScale[1] = l->texScale[2] = together;
            for (int k = 0; k < 3; k++)
            {
                Key single(group, i, scaleKeys[k]);
                if (!info->PathExists(single))
                    continue;
                r.MarkPath(single);
                r.Warn("Shader %s: %s is not read: texscale sets s, t and r", shader->GetName(), single.Local());
            }
        }

        static const char *const genKeys[4] = {"texgen_s", "texgen_t", "texgen_r", "texgen_q"};
        for (int k = 0; k < 4; k++)
            l->texGen[k] = r.Word(Key(group, i, genKeys[k]), dTexGens, 0);

        l->shininess = r.Integer(Key(group, i, "shininess"), 0, 128, 0);
        r.Color(Key(group, i, "specular"), l->specular);
        r.Color(Key(group, i, "emission"), l->emission);
    }
    shader->layerCount = i;
    WarnUnread(r);
    return true;
}

std::string DShaderLoader::MapFile(const char *dir, const char *map)
{
    if (!dir)
        dir = "";
    if (!map)
        map = "";
    if (!dir[0] || QIsAbsolutePath(map))
        return map;
    // A folder given with its separator (the document's) takes no second one.
    const char last = dir[strlen(dir) - 1];
    return std::string(dir) + (last == '/' || last == '\\' ? "" : "/") + map;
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

void DLogDiagnostics::Report(const char *file, int line, DDiagnosticSeverity severity, const char *text)
{
    void (*say)(const char *, ...) = severity == DDIAG_ERROR ? QError : QWarn;
    if (file && *file && line > 0)
        say("%s:%d: %s", file, line, text);
    else if (file && *file)
        say("%s: %s", file, text);
    else
        say("%s", text);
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
        DShaderParseOptions options;
        options.file = path;
        DShaderLoader::Parse(&info, entry.GetText(), shader, dir.c_str(), options);
        int before = shaderCount;
        Add(shader);
        if (shaderCount == before)
            delete shader;
    }
    return true;
}
