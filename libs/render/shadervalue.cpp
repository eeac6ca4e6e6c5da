/*
 * Turns the text of shader file values into numbers, switches, table keywords and the blend, alpha
 * test and texture environment settings. Each reader clears the problem, trims the text or splits
 * it into words, refuses an empty value, and passes the words to the shared helpers Lookup, Number
 * and Integer, which word the problem themselves. The helpers do not clear the problem on success,
 * so the clearing at entry is what makes an empty one meaningful. Values with several parts are
 * gathered in locals and stored only once all the parts needed have been read, so a failure
 * halfway changes no output.
 */
#include "render/shadervalue.h"

#include "vireo/info.h"
#include "vireo/platform/platform.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The terminating zero is not blank, which is what stops the skipping loop in Trim at the end of
// the text.
bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The text without the blanks around it.
std::string Trim(const char *text)
{
    // A null text becomes an empty one, which the readers then report as having no value.
    if (!text)
        text = "";
    while (Blank(*text))
        text++;
    std::string s = text;
    while (!s.empty() && Blank(s.back()))
        s.pop_back();
    return s;
}

// The words of a text, split at blanks (commas too with 'commas').
std::vector<std::string> Split(const char *text, bool commas)
{
    std::vector<std::string> words;
    std::string word;
    // The loop has no end condition because the terminator must pass through the body too: it
    // closes the last word before the break.
    for (const char *p = text ? text : ""; ; p++) {
        if (!*p || Blank(*p) || (commas && *p == ',')) {
            // Runs of separators yield no empty words: with commas on, "1, 2,,3" gives three
            // words. With commas off, "1,2" stays one word.
            if (!word.empty())
                words.push_back(word);
            word.clear();
            if (!*p)
                break;
        } else {
            word += *p;
        }
    }
    return words;
}

std::string Quoted(const std::string &word)
{
    return "'" + word + "'";
}

// "a, b, c": every word of the table, synonyms included.
std::string WordList(const DKeywordTable &table)
{
    std::string list;
    for (int i = 0; i < table.count; i++)
        list += (i ? ", " : "") + std::string(table.entries[i].word);
    return list;
}

// One word of the table, or the problem with it.
bool Lookup(const std::string &word, const DKeywordTable &table, const char *what, GLenum &value,
            std::string &problem)
{
    if (table.Find(word.c_str(), value))
        return true;
    // The lower-case form only selects the hint. Its result goes to a throwaway variable and the
    // lookup still fails, so a word in the wrong case is explained but not accepted.
    std::string lower = word;
    for (char &c : lower)
        c = (char)tolower((unsigned char)c);
    GLenum unused;
    problem = "unknown " + std::string(what) + " " + Quoted(word);
    if (table.Find(lower.c_str(), unused))
        problem += " (words are lower case)";
    else
        problem += " (" + WordList(table) + ")";
    return false;
}

// [+-] digits [. digits] [e [+-] digits], or with the digits after the point alone.
bool PlainNumber(const std::string &s)
{
    // Checks the whole spelling before any conversion. "1.5e-3", ".5" and "5." pass; ".", "1e",
    // "inf" and "0x10" do not.
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        i++;
    size_t digits = 0;
    while (i < n && isdigit((unsigned char)s[i]))
        i++, digits++;
    if (i < n && s[i] == '.') {
        i++;
        while (i < n && isdigit((unsigned char)s[i]))
            i++, digits++;
    }
    // Counts digits on both sides of the point together, so one on either side is enough.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        i++;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            i++;
        size_t exp = 0;
        while (i < n && isdigit((unsigned char)s[i]))
            i++, exp++;
        if (exp == 0)
            return false;
    }
    return i == n;
}

bool Number(const std::string &s, float &value, std::string &problem)
{
    if (!PlainNumber(s)) {
        problem = Quoted(s) + " is not a number";
        // Tries the text with points for commas, so "1,5" gets the hint about decimals. Only
        // DReadNumber can lead here with a comma, as DReadNumbers has already split at them.
        std::string dotted = s;
        for (char &c : dotted)
            if (c == ',')
                c = '.';
        if (dotted != s && PlainNumber(dotted))
            problem += " (decimals take '.')";
        return false;
    }
    float v = (float)plat::StrToDouble(s.c_str());
    // A well-formed number can still exceed the range of a float: "1e39" becomes infinity and is
    // refused, with the value left alone.
    if (!std::isfinite(v)) {
        problem = Quoted(s) + " is too large";
        return false;
    }
    value = v;
    return true;
}

bool Integer(const std::string &s, int lo, int hi, int &value, std::string &problem)
{
    const char *why = nullptr;
    int32_t v = QEvalInt(s.c_str(), &why);
    if (why) {
        problem = Quoted(s) + ": " + why;
        return false;
    }
    // Out of range is not a failure: with 0..255, "300" stores 255, sets the problem and still
    // answers true. Callers must not take a set problem for a refusal.
    if (v < lo || v > hi) {
        v = v < lo ? lo : hi;
        problem = Quoted(s) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi) + "; read as " +
                  std::to_string(v);
    }
    value = v;
    return true;
}

// Answers true when the value is missing, so callers return false on true.
bool NoValue(const std::string &s, std::string &problem)
{
    if (!s.empty())
        return false;
    problem = "no value";
    return true;
}

} // namespace

bool DReadWord(const char *text, const DKeywordTable &table, GLenum &value, std::string &problem)
{
    problem.clear();
    std::string s = Trim(text);
    if (NoValue(s, problem))
        return false;
    return Lookup(s, table, "word", value, problem);
}

bool DReadSwitch(const char *text, bool &value, std::string &problem)
{
    static const char *const on[] = {"yes", "on", "true"}, *const off[] = {"no", "off", "false"};
    problem.clear();
    std::string s = Trim(text);
    if (NoValue(s, problem))
        return false;
    for (int i = 0; i < 3; i++)
        if (s == on[i] || s == off[i]) {
            value = s == on[i];
            return true;
        }
    int v;
    // The full int range means nothing is clamped here, so the only failure is text that does not
    // evaluate. Its message is replaced by one that lists the switch words.
    if (!Integer(s, INT_MIN, INT_MAX, v, problem)) {
        problem = Quoted(s) + " is not a switch (1, 0, yes, no, on, off, true, false)";
        return false;
    }
    value = v != 0;
    if (v != 0 && v != 1)
        problem = Quoted(s) + " is not 0 or 1; read as 1";
    return true;
}

bool DReadInteger(const char *text, int lo, int hi, int &value, std::string &problem)
{
    problem.clear();
    std::string s = Trim(text);
    if (NoValue(s, problem))
        return false;
    return Integer(s, lo, hi, value, problem);
}

bool DReadNumber(const char *text, float &value, std::string &problem)
{
    problem.clear();
    std::string s = Trim(text);
    if (NoValue(s, problem))
        return false;
    return Number(s, value, problem);
}

bool DReadNumbers(const char *text, int n, float *values, std::string &problem)
{
    problem.clear();
    std::vector<std::string> words = Split(text, true);
    if (words.empty()) {
        problem = "no value";
        return false;
    }
    // Zero-filled, so missing numbers need no extra step: for n = 3, "1 2" gives 1, 2, 0. A bad
    // word returns before the caller's array is touched.
    std::vector<float> read((size_t)n, 0.0f);
    // Words past n are not parsed at all, so even a malformed one there only adds to the count
    // reported below.
    for (int i = 0; i < n && i < (int)words.size(); i++)
        if (!Number(words[(size_t)i], read[(size_t)i], problem))
            return false;
    for (int i = 0; i < n; i++)
        values[i] = read[(size_t)i];
    int count = (int)words.size();
    if (count < n)
        problem = std::to_string(count) + " numbers where " + std::to_string(n) +
                  " are read; the missing ones read as 0";
    else if (count > n)
        problem = std::to_string(count) + " numbers where " + std::to_string(n) + " are read; the rest is not read";
    return true;
}

bool DReadBlend(const char *text, uint32_t &flags, GLenum &src, GLenum &dst, std::string &problem)
{
    static const struct
    {
        const char *word;
        bool on;
        GLenum src, dst;
    } shorthands[] = {
        {"none", false, GL_ONE, GL_ONE},
        {"filter", true, GL_ZERO, GL_SRC_COLOR},
        {"add", true, GL_ONE, GL_ONE},
        {"blend", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
    };
    problem.clear();
    std::vector<std::string> w = Split(text, false);
    bool on;
    GLenum s, d;
    if (w.empty()) {
        problem = "no value";
        return false;
    } else if (w.size() == 1) {
        int k = 0;
        // The 4 here and in the test below must match the number of rows in the shorthand table. A
        // single word is looked up only there, so one blend factor alone is refused.
        while (k < 4 && w[0] != shorthands[k].word)
            k++;
        if (k == 4) {
            problem = "unknown blend " + Quoted(w[0]) + " (none, filter, add, blend, or a source and a destination factor)";
            return false;
        }
        on = shorthands[k].on;
        s = shorthands[k].src;
        d = shorthands[k].dst;
    } else if (w.size() == 2) {
        // The first failure skips the second lookup, so its problem text is not overwritten.
        if (!Lookup(w[0], dBlendFactors, "blend factor", s, problem) ||
            !Lookup(w[1], dBlendFactors, "blend factor", d, problem))
            return false;
        // One and zero draw as without blending: the file and the blend chooser both say off.
        on = !(s == GL_ONE && d == GL_ZERO);
    } else {
        problem = std::to_string(w.size()) + " words where a source and a destination factor are read";
        return false;
    }
    // Changes only the DSL_BLEND bit; the factors are stored even when blending is off.
    flags = on ? flags | DSL_BLEND : flags & ~(uint32_t)DSL_BLEND;
    src = s;
    dst = d;
    return true;
}

bool DReadAlphaFunc(const char *text, GLenum &func, float &ref, std::string &problem)
{
    problem.clear();
    std::vector<std::string> w = Split(text, false);
    GLenum f;
    if (w.empty()) {
        problem = "no value";
        return false;
    }
    if (!Lookup(w[0], dCompareFuncs, "test function", f, problem))
        return false;
    // No reference is needed here, so ref keeps its old value, and extra words are reported
    // without failing the read.
    if (f == GL_ALWAYS) {
        func = f;
        if (w.size() > 1)
            problem = w[0] + " takes no reference; " + Quoted(w[1]) + " is not read";
        return true;
    }
    if (w.size() != 2) {
        problem = w.size() == 1 ? "no reference value (0..255) after " + w[0]
                                : std::to_string(w.size()) + " words where a function and a reference are read";
        return false;
    }
    int v;
    // A reference outside 0..255 is clamped rather than refused, so "300" ends as 255 and a ref of
    // 1.0, with a problem.
    if (!Integer(w[1], 0, 255, v, problem))
        return false;
    func = f;
    // Scales the byte range to 0..1; 128 becomes about 0.502.
    ref = (float)v / 255.0f;
    return true;
}

bool DReadTexEnv(const char *text, DShaderLayer &layer, std::string &problem)
{
    problem.clear();
    std::vector<std::string> w = Split(text, false);
    GLenum mode;
    if (w.empty()) {
        problem = "no value";
        return false;
    }
    if (!Lookup(w[0], dTexEnvModes, "texture environment", mode, problem))
        return false;
    // Plain modes stand alone, and the layer's combiner fields stay as they were.
    if (mode != GL_COMBINE_ARB) {
        if (w.size() > 1) {
            problem = w[0] + " takes no more words";
            return false;
        }
        layer.texEnv = mode;
        return true;
    }
    // Eight words are the combiner keyword, its mode and three pairs of source and operand. The
    // limit also keeps the index into read below 7.
    if (w.size() < 2 || w.size() > 8) {
        problem = w.size() < 2 ? "the combiner needs its mode (" + WordList(dCombineModes) + ")"
                               : std::to_string(w.size()) + " words where the combiner reads at most 8";
        return false;
    }
    // The mode, then source and operand of arguments 0, 1 and 2; all are read before any is set.
    GLenum read[7];
    for (size_t i = 1; i < w.size(); i++) {
        // Word 1 is the mode; after it, even positions are sources and odd ones operands.
        const DKeywordTable &table = i == 1 ? dCombineModes : (i % 2 == 0 ? dCombineSources : dCombineOperands);
        const char *what = i == 1 ? "combine mode" : (i % 2 == 0 ? "combine source" : "combine operand");
        if (!Lookup(w[i], table, what, read[i - 1], problem))
            return false;
    }
    layer.texEnv = mode;
    layer.combineRGB = read[0];
    // Word i was read into read[i - 1]: words 2 and 3 fill source and operand 0, words 6 and 7
    // fill number 2. A line may end after a source, and that argument's operand then keeps its
    // value.
    for (size_t i = 2; i < w.size(); i++)
        (i % 2 == 0 ? layer.combineSrc : layer.combineOp)[(i - 2) / 2] = read[i - 1];
    return true;
}
