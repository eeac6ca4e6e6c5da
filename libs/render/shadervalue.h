// The readers of a shader file's values. Each answers what the loader takes from a value's text
// and, when that is not exactly what the text says, the problem in a few words: either the
// reader took the nearest value it can (answers true, problem set) or it took nothing (answers
// false, the value left as it was: the loader keeps the key's default). An empty problem means
// the text says exactly the value read. The loader reads every value through these, and the
// checker reports what the loader reports, so reading and checking cannot disagree.
#ifndef RENDER_SHADERVALUE_H
#define RENDER_SHADERVALUE_H

#include "render/keywords.h"
#include "render/shader.h"

#include <string>

// One word of the table (blanks around it are not part of the value).
bool DReadWord(const char *text, const DKeywordTable &table, GLenum &value, std::string &problem);
// A switch: 1, 0, yes, no, on, off, true, false, or an integer expression; one other than 0 and 1
// reads as on, with a problem.
bool DReadSwitch(const char *text, bool &value, std::string &problem);
// An integer expression ("40", "20*2", "$28"); outside lo..hi it reads as the nearest end.
bool DReadInteger(const char *text, int lo, int hi, int &value, std::string &problem);
// A decimal number with '.' ("1.5", "-2", "1e-3"), finite as a float.
bool DReadNumber(const char *text, float &value, std::string &problem);
// n numbers with blanks or commas between. Fewer read the missing ones as 0, more leave the
// rest unread, both with a problem.
bool DReadNumbers(const char *text, int n, float *values, std::string &problem);
// "blendfunc": none, filter, add, blend, or two blend factors. Sets or clears DSL_BLEND in flags
// and the factors ("none" and "one zero" switch blending off).
bool DReadBlend(const char *text, uint32_t &flags, GLenum &src, GLenum &dst, std::string &problem);
// "alphafunc": a test function and a reference 0..255 (none after always or none).
bool DReadAlphaFunc(const char *text, GLenum &func, float &ref, std::string &problem);
// "texenv": modulate, add, replace, or the combiner line; sets the layer's texEnv and, for the
// combiner, its combine mode, sources and operands (those not given keep their values).
bool DReadTexEnv(const char *text, DShaderLayer &layer, std::string &problem);

#endif
