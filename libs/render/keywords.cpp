#include "render/keywords.h"

#include "render/shader.h"

#include <cstring>

bool DKeywordTable::Find(const char *word, GLenum &value) const
{
    if (!word)
        return false;
    for (int i = 0; i < count; i++) {
        if (strcmp(entries[i].word, word) == 0) {
            value = entries[i].value;
            return true;
        }
    }
    return false;
}

const char *DKeywordTable::Word(GLenum value) const
{
    for (int i = 0; i < count; i++)
        if (entries[i].value == value)
            return entries[i].word;
    return nullptr;
}

int DKeywordTable::Index(GLenum value) const
{
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (!entries[i].label)
            continue;
        if (entries[i].value == value)
            return n;
        n++;
    }
    return -1;
}

int DKeywordTable::Offered() const
{
    int n = 0;
    for (int i = 0; i < count; i++)
        if (entries[i].label)
            n++;
    return n;
}

const DKeyword *DKeywordTable::OfferedEntry(int i) const
{
    for (int k = 0; k < count; k++) {
        if (!entries[k].label)
            continue;
        if (i-- == 0)
            return &entries[k];
    }
    return nullptr;
}

namespace {

template <int N> constexpr DKeywordTable Table(const DKeyword (&e)[N])
{
    return DKeywordTable{e, N};
}

const DKeyword blendFactors[] = {
    {"zero", GL_ZERO, "Zero (0)"},
    {"one", GL_ONE, "One (1)"},
    {"dst_color", GL_DST_COLOR, "Dest color"},
    {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR, "1-Dest color"},
    {"src_color", GL_SRC_COLOR, "Source color"},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR, "1-Source color"},
    {"src_alpha", GL_SRC_ALPHA, "Source alpha"},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA, "1-Source alpha"},
    {"dst_alpha", GL_DST_ALPHA, "Dest alpha"},
    {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA, "1-Dest alpha"},
    {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE, "Src alpha saturate"},
};

const DKeyword compareFuncs[] = {
    {"never", GL_NEVER, "Never"},
    {"less", GL_LESS, "Less"},
    {"equal", GL_EQUAL, "Equal"},
    {"lequal", GL_LEQUAL, "Less or equal"},
    {"greater", GL_GREATER, "Greater"},
    {"notequal", GL_NOTEQUAL, "Not equal"},
    {"gequal", GL_GEQUAL, "Greater or equal"},
    {"always", GL_ALWAYS, "Always"},
    {"none", GL_ALWAYS, nullptr},
};

const DKeyword cullModes[] = {
    {"none", 0, "None"},
    {"back", DSHADER_CULL_BACK, "Back"},
    {"front", DSHADER_CULL_FRONT, "Front"},
    {"disable", 0, nullptr},
};

const DKeyword filters[] = {
    {"nearest", GL_NEAREST, "Nearest"},
    {"linear", GL_LINEAR, "Linear"},
    {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST, "Nearest, nearest mipmap"},
    {"linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST, "Linear, nearest mipmap"},
    {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR, "Nearest, linear mipmap"},
    {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR, "Linear, linear mipmap"},
};

const DKeyword texEnvModes[] = {
    {"modulate", GL_MODULATE, "Modulate"},
    {"add", GL_ADD, "Add"},
    {"replace", GL_REPLACE, "Replace"},
    {"combiner", GL_COMBINE_ARB, "Combiner ->"},
};

const DKeyword combineModes[] = {
    {"modulate", GL_MODULATE, "Modulate"},
    {"add", GL_ADD, "Add"},
    {"interpolate", GL_INTERPOLATE_ARB, "Interpolate"},
    {"dot3_rgb", GL_DOT3_RGB_ARB, "Dot3 RGB"},
    {"dot3_rgba", GL_DOT3_RGBA_ARB, "Dot3 RGBA"},
    {"replace", GL_REPLACE, nullptr},
    {"add_signed", GL_ADD_SIGNED_ARB, nullptr},
    {"subtract", GL_SUBTRACT_ARB, nullptr},
};

const DKeyword combineSources[] = {
    {"texture0", GL_TEXTURE0_ARB, "Texture0"},
    {"texture1", GL_TEXTURE1_ARB, "Texture1"},
    {"texture2", GL_TEXTURE2_ARB, "Texture2"},
    {"texture3", GL_TEXTURE3_ARB, "Texture3"},
    {"texture4", GL_TEXTURE4_ARB, "Texture4"},
    {"texture5", GL_TEXTURE5_ARB, "Texture5"},
    {"texture6", GL_TEXTURE6_ARB, "Texture6"},
    {"texture7", GL_TEXTURE7_ARB, "Texture7"},
    {"previous", GL_PREVIOUS_ARB, "Previous"},
    {"primarycolor", GL_PRIMARY_COLOR_ARB, "Primary color"},
    {"texture", GL_TEXTURE, "Texture"},
    {"constant", GL_CONSTANT_ARB, "Constant"},
};

const DKeyword combineOperands[] = {
    {"src_color", GL_SRC_COLOR, "Src color"},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR, "1-Src color"},
    {"src_alpha", GL_SRC_ALPHA, "Src alpha"},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA, "1-Src alpha"},
};

// The reader's single table: the order decides nothing (the words are distinct), but every
// value the families above can give has a word here.
const DKeyword texEnvWords[] = {
    {"modulate", GL_MODULATE, nullptr},
    {"add", GL_ADD, nullptr},
    {"add_signed", GL_ADD_SIGNED_ARB, nullptr},
    {"replace", GL_REPLACE, nullptr},
    {"subtract", GL_SUBTRACT_ARB, nullptr},
    {"constant", GL_CONSTANT_ARB, nullptr},
    {"interpolate", GL_INTERPOLATE_ARB, nullptr},
    {"src_color", GL_SRC_COLOR, nullptr},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR, nullptr},
    {"src_alpha", GL_SRC_ALPHA, nullptr},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA, nullptr},
    {"texture0", GL_TEXTURE0_ARB, nullptr},
    {"texture1", GL_TEXTURE1_ARB, nullptr},
    {"texture2", GL_TEXTURE2_ARB, nullptr},
    {"texture3", GL_TEXTURE3_ARB, nullptr},
    {"texture4", GL_TEXTURE4_ARB, nullptr},
    {"texture5", GL_TEXTURE5_ARB, nullptr},
    {"texture6", GL_TEXTURE6_ARB, nullptr},
    {"texture7", GL_TEXTURE7_ARB, nullptr},
    {"previous", GL_PREVIOUS_ARB, nullptr},
    {"primarycolor", GL_PRIMARY_COLOR_ARB, nullptr},
    {"texture", GL_TEXTURE, nullptr},
    {"dot3_rgb", GL_DOT3_RGB_ARB, nullptr},
    {"dot3_rgba", GL_DOT3_RGBA_ARB, nullptr},
};

const DKeyword texGens[] = {
    {"none", 0, "Off"},
    {"object_linear", GL_OBJECT_LINEAR, "Object linear"},
    {"eye_linear", GL_EYE_LINEAR, "Eye linear"},
    {"sphere_map", GL_SPHERE_MAP, "Sphere map"},
    {"reflection_map", GL_REFLECTION_MAP, "Reflection map"},
    {"normal_map", GL_NORMAL_MAP, "Normal map"},
};

} // namespace

const DKeywordTable dBlendFactors = Table(blendFactors);
const DKeywordTable dCompareFuncs = Table(compareFuncs);
const DKeywordTable dCullModes = Table(cullModes);
const DKeywordTable dFilters = Table(filters);
const DKeywordTable dTexEnvModes = Table(texEnvModes);
const DKeywordTable dCombineModes = Table(combineModes);
const DKeywordTable dCombineSources = Table(combineSources);
const DKeywordTable dCombineOperands = Table(combineOperands);
const DKeywordTable dTexEnvWords = Table(texEnvWords);
const DKeywordTable dTexGens = Table(texGens);
