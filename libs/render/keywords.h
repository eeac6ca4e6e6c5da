// The words of the shader file format, one table per family: each entry ties a word to its GL
// value and to the label the editor's choosers show. The loader reads words through these
// tables, the writer turns values back into words and the choosers list the labels.
#ifndef RENDER_KEYWORDS_H
#define RENDER_KEYWORDS_H

#include "vireo/gl.h"

struct DKeyword
{
    const char *word;
    GLenum value;
    // None for a word that is only read (a synonym) and never offered; short enough for a
    // chooser list (about 12 characters show).
    const char *label;
};

class DKeywordTable
{
public:
    // The value of a word (exact, case-sensitive); false when the table does not have it.
    bool Find(const char *word, GLenum &value) const;
    // The first word with this value (the one written), or none.
    const char *Word(GLenum value) const;
    // The index of the first offered entry with this value, counted over offered entries only;
    // -1 when none has it.
    int Index(GLenum value) const;
    // The offered entries in list order: label, word and value of entry i (0 <= i < Offered()).
    int Offered() const;
    const DKeyword *OfferedEntry(int i) const;

    const DKeyword *entries;
    int count;
};

// Blend factors ("blendfunc = <src> <dst>").
extern const DKeywordTable dBlendFactors;
// Depth and alpha test functions ("depthfunc", "alphafunc"); "none" reads as always.
extern const DKeywordTable dCompareFuncs;
// Polygon culling ("cull"); the values are the DShader cull bits, 0 for none.
extern const DKeywordTable dCullModes;
// Texture filters ("min_filter"); the first two alone magnify ("mag_filter", dMagFilters).
extern const DKeywordTable dFilters;
extern const DKeywordTable dMagFilters;
// Texture environment modes ("texenv"; "combiner" starts the combiner line).
extern const DKeywordTable dTexEnvModes;
// The combiner line's combine modes, sources and operands.
extern const DKeywordTable dCombineModes;
extern const DKeywordTable dCombineSources;
extern const DKeywordTable dCombineOperands;
// Every word "texenv" and the combiner line read, in one table made from the families above
// (the reader takes any of them in any place).
extern const DKeywordTable dTexEnvWords;
// Texture coordinate generation ("texgen_s" .. "texgen_q"); 0 is off.
extern const DKeywordTable dTexGens;

#endif
