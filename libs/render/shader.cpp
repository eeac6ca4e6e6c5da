// Shader records and the keyword readers of the shader file format.
#include "render/shader.h"

#include "render/keywords.h"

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

// ---- Keyword readers: exact, case-sensitive words of the tables in keywords.cpp ----

GLenum DShaderLoader::ParseBlendFactor(const char *word)
{
    if (!word)
        word = "";
    GLenum v;
    if (dBlendFactors.Find(word, v))
        return v;
    QWarn("DShaderLoader: blendfunc '%s' unknown", word);
    return GL_ONE;
}

GLenum DShaderLoader::ParseCompareFunc(const char *word)
{
    if (!word || !word[0])
        return GL_LEQUAL;
    GLenum v;
    if (dCompareFuncs.Find(word, v))
        return v;
    QWarn("DShaderLoader: depth or alpha test arg '%s' unknown", word);
    return GL_LEQUAL;
}

uint32_t DShaderLoader::ParseCull(const char *word)
{
    if (!word || !word[0])
        return DSHADER_CULL_BACK;
    GLenum v;
    if (dCullModes.Find(word, v))
        return v;
    QWarn("DShaderLoader: cull arg '%s' unknown", word);
    return DSHADER_CULL_BACK;
}

GLenum DShaderLoader::ParseFilter(const char *word)
{
    if (!word || !word[0])
        return GL_NEAREST;
    GLenum v;
    if (dFilters.Find(word, v))
        return v;
    QWarn("DShaderLoader: filter arg '%s' unknown", word);
    return GL_NEAREST;
}

GLenum DShaderLoader::ParseTexEnv(const char *word)
{
    if (!word)
        return GL_MODULATE;
    GLenum v;
    if (dTexEnvWords.Find(word, v))
        return v;
    if (strncmp(word, "combiner", 8) == 0)
        return GL_COMBINE_ARB;
    return GL_MODULATE;
}

GLenum DShaderLoader::ParseTexGen(const char *word)
{
    GLenum v;
    if (word && dTexGens.Find(word, v))
        return v;
    return 0;
}
