// Shader records: the defaults of a layer and of a shader.
#include "render/shader.h"

#include <cstring>

static void SetColor(float *c, float r, float g, float b, float a)
{
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
}

// ParseAlpha relies on these alpha defaults: a first layer without "alphafunc" keeps GL_ALWAYS, so
// it has no alpha test.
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
    // DShaderLoader::Parse reads no ambient or diffuse key, and a missing specular or emission key
    // leaves the colour set here.
    SetColor(ambient, 0.2f, 0.2f, 0.2f, 1.0f);
    SetColor(diffuse, 0.8f, 0.8f, 0.8f, 1.0f);
    SetColor(specular, 0.0f, 0.0f, 0.0f, 1.0f);
    SetColor(emission, 0.0f, 0.0f, 0.0f, 1.0f);
}

// CreateFromMaterial leaves these flags alone, so material shaders cull back faces and take fog.
DShader::DShader() : layerCount(0), flags(DSHADER_CULL_BACK | DSHADER_FOG), stats(nullptr) {}

// Frees only the statistics; layer textures are not owned and outlive the shader.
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
    // Plain new leaves the ints indeterminate.
    memset(stats, 0, sizeof(*stats));
}
