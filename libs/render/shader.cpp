// Shader records and the keyword readers of the shader file format.
#include "render/shader.h"

#include <cstring>

#include "vireo/log.h"

static void SetColor(float *c, float r, float g, float b, float a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

DShaderLayer::DShaderLayer()
    : flags(DSL_MIPMAP | DSL_DEPTH_WRITE), blendSrc(GL_ONE), blendDst(GL_ZERO), depthFunc(GL_LEQUAL),
      alphaFunc(GL_ALWAYS), alphaRef(0.0f), texEnv(GL_REPLACE), combineRGB(GL_MODULATE), rgbScale(1.0f),
      shininess(0), magFilter(GL_NEAREST), minFilter(GL_NEAREST), texture(nullptr)
{
    for (int i = 0; i < 3; i++)
    {
        combineSrc[i] = GL_TEXTURE0_ARB;
        combineOp[i] = GL_SRC_COLOR;
    }
    for (int i = 0; i < 4; i++)
    {
        texGen[i] = 0;
        texScale[i] = 1.0f;
    }
    SetColor(ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    SetColor(diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    SetColor(specular, 0.0f, 0.0f, 0.0f, 1.0f);
    SetColor(emission, 0.0f, 0.0f, 0.0f, 1.0f);
}

DShader::DShader() : layerCount(0), flags(DSHADER_CULL_BACK | DSHADER_FOG), stats(nullptr) {}

DShader::~DShader()
{
    delete stats;
    stats = nullptr;
    layerCount = 0;
}

void DShader::EnsureStats()
{
    if (stats)
        return;
    stats = new DShaderStats;
    memset(stats, 0, sizeof(*stats));
}

// ---- Keyword readers: exact, case-sensitive word tables ----

struct DWordEnum
{
    const char *word;
    GLenum value;
};

static bool LookUp(const DWordEnum *table, const char *word, GLenum *out)
{
    for (const DWordEnum *e = table; e->word; e++)
    {
        if (strcmp(e->word, word) == 0)
        {
            *out = e->value;
            return true;
        }
    }
    return false;
}

GLenum DShaderLoader::ParseBlendFactor(const char *word)
{
    static const DWordEnum table[] = {
        {"one", GL_ONE},
        {"zero", GL_ZERO},
        {"dst_color", GL_DST_COLOR},
        {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
        {"src_color", GL_SRC_COLOR},
        {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
        {"src_alpha", GL_SRC_ALPHA},
        {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
        {"dst_alpha", GL_DST_ALPHA},
        {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
        {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE},
        {nullptr, 0},
    };
    if (!word)
        word = "";
    GLenum v;
    if (LookUp(table, word, &v))
        return v;
    QWarn("DShaderLoader: blendfunc '%s' unknown", word);
    return GL_ONE;
}

GLenum DShaderLoader::ParseCompareFunc(const char *word)
{
    static const DWordEnum table[] = {
        {"never", GL_NEVER},     {"always", GL_ALWAYS}, {"less", GL_LESS},
        {"lequal", GL_LEQUAL},   {"equal", GL_EQUAL},   {"gequal", GL_GEQUAL},
        {"greater", GL_GREATER}, {"notequal", GL_NOTEQUAL}, {"none", GL_ALWAYS},
        {nullptr, 0},
    };
    if (!word || !word[0])
        return GL_LEQUAL;
    GLenum v;
    if (LookUp(table, word, &v))
        return v;
    QWarn("DShaderLoader: depth or alpha test arg '%s' unknown", word);
    return GL_LEQUAL;
}

uint32_t DShaderLoader::ParseCull(const char *word)
{
    if (!word || !word[0] || strcmp(word, "back") == 0)
        return DSHADER_CULL_BACK;
    if (strcmp(word, "front") == 0)
        return DSHADER_CULL_FRONT;
    if (strcmp(word, "disable") == 0 || strcmp(word, "none") == 0)
        return 0;
    QWarn("DShaderLoader: cull arg '%s' unknown", word);
    return DSHADER_CULL_BACK;
}

GLenum DShaderLoader::ParseFilter(const char *word)
{
    static const DWordEnum table[] = {
        {"nearest", GL_NEAREST},
        {"linear", GL_LINEAR},
        {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST},
        {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR},
        {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR},
        {nullptr, 0},
    };
    if (!word || !word[0])
        return GL_NEAREST;
    GLenum v;
    if (LookUp(table, word, &v))
        return v;
    QWarn("DShaderLoader: filter arg '%s' unknown", word);
    return GL_NEAREST;
}

GLenum DShaderLoader::ParseTexEnv(const char *word)
{
    static const DWordEnum table[] = {
        {"modulate", GL_MODULATE},
        {"add", GL_ADD},
        {"add_signed", GL_ADD_SIGNED_ARB},
        {"replace", GL_REPLACE},
        {"subtract", GL_SUBTRACT_ARB},
        {"constant", GL_CONSTANT_ARB},
        {"interpolate", GL_INTERPOLATE_ARB},
        {"src_color", GL_SRC_COLOR},
        {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
        {"src_alpha", GL_SRC_ALPHA},
        {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
        {"texture0", GL_TEXTURE0_ARB},
        {"texture1", GL_TEXTURE1_ARB},
        {"texture2", GL_TEXTURE2_ARB},
        {"texture3", GL_TEXTURE3_ARB},
        {"texture4", GL_TEXTURE4_ARB},
        {"texture5", GL_TEXTURE5_ARB},
        {"texture6", GL_TEXTURE6_ARB},
        {"texture7", GL_TEXTURE7_ARB},
        {"previous", GL_PREVIOUS_ARB},
        {"primarycolor", GL_PRIMARY_COLOR_ARB},
        {"texture", GL_TEXTURE},
        {"dot3_rgb", GL_DOT3_RGB_ARB},
        {"dot3_rgba", GL_DOT3_RGBA_ARB},
        {nullptr, 0},
    };
    if (!word)
        return GL_MODULATE;
    GLenum v;
    if (LookUp(table, word, &v))
        return v;
    if (strncmp(word, "combiner", 8) == 0)
        return GL_COMBINE_ARB;
    return GL_MODULATE;
}

GLenum DShaderLoader::ParseTexGen(const char *word)
{
    static const DWordEnum table[] = {
        {"object_linear", GL_OBJECT_LINEAR}, {"eye_linear", GL_EYE_LINEAR},
        {"sphere_map", GL_SPHERE_MAP},       {"reflection_map", GL_REFLECTION_MAP},
        {"normal_map", GL_NORMAL_MAP},       {nullptr, 0},
    };
    GLenum v;
    if (word && LookUp(table, word, &v))
        return v;
    return 0;
}
