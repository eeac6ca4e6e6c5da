/*
 * Translates between shader-file words, GL values and chooser labels by linear search over
 * constant arrays. The order inside an array is behaviour: a value search stops at its first
 * match, so the spelling to be written has to stand before its synonyms, and choosers follow the
 * array order. An entry with a null label still takes part in Find and Word but is passed over by
 * Index, Offered and OfferedEntry. The arrays stay private to this file; the tables defined at the
 * end hold just a pointer and a count over them.
 */
#include "render/keywords.h"

#include "render/shader.h"

#include <array>
#include <cstddef>
#include <cstring>

// On failure value is left untouched, so a caller can preset a default. A null word counts as not
// found, because strcmp must not get a null pointer.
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

// Synonyms resolve to the earlier entry: GL_ALWAYS in the compare functions gives "always", not
// "none", and 0 in the cull modes gives "none", not "disable".
const char *DKeywordTable::Word(GLenum value) const
{
    for (int i = 0; i < count; i++)
        if (entries[i].value == value)
            return entries[i].word;
    return nullptr;
}

// The result is a position in the chooser's list, not in entries, so it pairs with OfferedEntry.
// In the combine modes GL_REPLACE gives -1, since its single entry there has no label.
int DKeywordTable::Index(GLenum value) const
{
    int n = 0;
    for (int i = 0; i < count; i++) {
        if (!entries[i].label)
            continue;
        if (entries[i].value == value)
            return n;
        // Counts labelled entries that did not match, so unlabelled ones leave no gap in the
        // numbering.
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

// Here i counts down once per labelled entry and the entry met at zero is returned. With i = 1 the
// first labelled entry lowers it to 0 and the second is returned. A negative or too large i falls
// through to null.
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

// Takes the length from the array type, so adding an entry needs no count to be updated.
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

// The two filters without mipmaps must stay first, because dMagFilters below covers exactly the
// first two entries.
const DKeyword filters[] = {
    {"nearest", GL_NEAREST, "Nearest"},
    {"linear", GL_LINEAR, "Linear"},
    {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST, "Near, mip N"},
    {"linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST, "Lin, mip N"},
    {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR, "Near, mip L"},
    {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR, "Lin, mip L"},
};

constexpr DKeyword texEnvModes[] = {
    {"modulate", GL_MODULATE, "Modulate"},
    {"add", GL_ADD, "Add"},
    {"replace", GL_REPLACE, "Replace"},
    {"combiner", GL_COMBINE_ARB, "Combiner ->"},
};

constexpr DKeyword combineModes[] = {
    {"modulate", GL_MODULATE, "Modulate"},
    {"add", GL_ADD, "Add"},
    {"interpolate", GL_INTERPOLATE_ARB, "Interpolate"},
    {"dot3_rgb", GL_DOT3_RGB_ARB, "Dot3 RGB"},
    {"dot3_rgba", GL_DOT3_RGBA_ARB, "Dot3 RGBA"},
    {"replace", GL_REPLACE, nullptr},
    {"add_signed", GL_ADD_SIGNED_ARB, nullptr},
    {"subtract", GL_SUBTRACT_ARB, nullptr},
};

constexpr DKeyword combineSources[] = {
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

constexpr DKeyword combineOperands[] = {
    {"src_color", GL_SRC_COLOR, "Src color"},
    {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR, "1-Src color"},
    {"src_alpha", GL_SRC_ALPHA, "Src alpha"},
    {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA, "1-Src alpha"},
};

// The words of several tables in one, none of them offered; the first word of a value is the
// one written.
template <size_t... N> constexpr std::array<DKeyword, (N + ...)> Unoffered(const DKeyword (&...tables)[N])
{
    // The size is the sum of the table lengths, here 4 + 8 + 12 + 4 = 28. Words such as "modulate"
    // occur twice, which does no harm because both entries carry the same value.
    std::array<DKeyword, (N + ...)> out{};
    size_t k = 0;
    const DKeyword *starts[] = {tables...};
    const size_t sizes[] = {N...};
    for (size_t t = 0; t < sizeof...(N); t++)
        for (size_t i = 0; i < sizes[t]; i++)
            out[k++] = DKeyword{starts[t][i].word, starts[t][i].value, nullptr};
    return out;
}

// The reader's single table: every word of the texenv modes and the combiner line's families.
constexpr auto texEnvWords = Unoffered(texEnvModes, combineModes, combineSources, combineOperands);

const DKeyword texGens[] = {
    {"none", 0, "Off"},
    {"object_linear", GL_OBJECT_LINEAR, "Object"},
    {"eye_linear", GL_EYE_LINEAR, "Eye"},
    {"sphere_map", GL_SPHERE_MAP, "Sphere map"},
    {"reflection_map", GL_REFLECTION_MAP, "Reflection"},
    {"normal_map", GL_NORMAL_MAP, "Normal map"},
};

} // namespace

const DKeywordTable dBlendFactors = Table(blendFactors);
const DKeywordTable dCompareFuncs = Table(compareFuncs);
const DKeywordTable dCullModes = Table(cullModes);
const DKeywordTable dFilters = Table(filters);
const DKeywordTable dMagFilters{filters, 2};
const DKeywordTable dTexEnvModes = Table(texEnvModes);
const DKeywordTable dCombineModes = Table(combineModes);
const DKeywordTable dCombineSources = Table(combineSources);
const DKeywordTable dCombineOperands = Table(combineOperands);
// Points into texEnvWords, which has static storage and so outlives the table. With every label
// null, Offered() is 0 and Index() gives -1 for any value.
const DKeywordTable dTexEnvWords{texEnvWords.data(), (int)texEnvWords.size()};
const DKeywordTable dTexGens = Table(texGens);
