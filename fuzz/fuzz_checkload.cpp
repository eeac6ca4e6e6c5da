// Fuzz target: a shader file the checker passes loads into exactly what it says. Each shader
// group of a text that checks clean is loaded and written by the shader writer into a file that
// holds every key in its plain words; that file must check clean and load into the same shader,
// and each key the text gives must say there what it says in the text. The last comparison
// reads words and numbers plainly, here, apart from the loader: synonyms and shorthands are
// spelt out, numbers compared as floats; a key written as an integer expression is skipped.
#include "core/check.h"
#include "render/shaderwriter.h"
#include "vireo/info.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

FILE *Sink()
{
    static FILE *sink = fopen("/dev/null", "w");
    return sink;
}

bool Clean(const std::string &text)
{
    return CheckShaderText("fuzz.shd", text, false, Sink()) == 0;
}

// Every key of a layer in the words of a layer that sets nothing.
const char *const PLAIN_LAYER = "mipmap=1\nmag_filter=linear\nmin_filter=linear_mipmap_linear\nblendfunc=none\n"
                                "depthfunc=lequal\ndepthwrite=1\nalphafunc=always\ntexenv=modulate\n"
                                "texscale_s=1\ntexscale_t=1\ntexscale_r=1\ntexscale_q=1\n"
                                "texgen_s=none\ntexgen_t=none\ntexgen_r=none\ntexgen_q=none\n"
                                "shininess=0\nspecular=0 0 0 1\nemission=0 0 0 1\n";

std::string PlainFile(const char *group, const DShaderState &s)
{
    std::string text = std::string(group) + "\n{\ncull=back\nfog=1\nsky=0\n";
    for (int i = 0; i < s.layerCount; i++)
        text += "layer" + std::to_string(i) + "\n{\nmap=" + std::string(s.map[i].GetText()) + "\n" + PLAIN_LAYER + "}\n";
    return text + "}\n";
}

// A plain decimal number: digits with at most one '.', a sign and an exponent; what strtod
// reads of it must be all of it.
bool PlainNumber(const std::string &w, std::string &out)
{
    if (w.empty() || !(isdigit((unsigned char)w[0]) || strchr("+-.", w[0])))
        return false;
    if (w.find_first_of("xXpP") != std::string::npos)
        return false;
    char *end;
    double d = strtod(w.c_str(), &end);
    if (*end)
        return false;
    char buf[64];
    snprintf(buf, sizeof buf, "%.9g", (double)(float)d);
    out = buf;
    return true;
}

// The words of a value as plainly as they can be said; false when the value holds something
// other than words and plain numbers (an integer expression), which is not compared.
bool Plain(const std::string &key, const char *value, std::vector<std::string> &out)
{
    out.clear();
    bool commas = key == "specular" || key == "emission";
    std::string word;
    std::vector<std::string> words;
    for (const char *p = value;; p++) {
        bool end = !*p || *p == ' ' || *p == '\t' || *p == '\r' || (commas && *p == ',');
        if (!end) {
            word += *p;
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
        if (!*p)
            break;
    }
    if (key == "map") {
        std::string v = value;
        size_t a = v.find_first_not_of(" \t\r"), b = v.find_last_not_of(" \t\r");
        out.push_back(a == std::string::npos ? "" : v.substr(a, b - a + 1));
        return true;
    }
    for (const std::string &w : words) {
        std::string n;
        if (PlainNumber(w, n)) {
            out.push_back(n);
        } else if (!isalpha((unsigned char)w[0]) && w[0] != '_') {
            return false;
        } else if (w == "yes" || w == "on" || w == "true") {
            out.push_back("1");
        } else if (w == "no" || w == "off" || w == "false") {
            out.push_back("0");
        } else if (key == "cull" && w == "disable") {
            out.push_back("none");
        } else if ((key == "depthfunc" || key == "alphafunc") && w == "none") {
            out.push_back("always");
        } else if (key == "blendfunc" && words.size() == 1 && (w == "blend" || w == "add" || w == "filter")) {
            out.push_back(w == "blend" ? "src_alpha" : w == "add" ? "one" : "zero");
            out.push_back(w == "blend" ? "one_minus_src_alpha" : w == "add" ? "one" : "src_color");
        } else {
            out.push_back(w);
        }
    }
    // The combiner's missing arguments are its defaults.
    if (key == "texenv" && !out.empty() && out[0] == "combiner")
        while (out.size() < 8)
            out.push_back(out.size() % 2 == 0 ? "texture0" : "src_color");
    return true;
}

std::string Joined(const std::vector<std::string> &w)
{
    std::string s;
    for (const std::string &x : w)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

// The key's words in the text and in the plain file say the same.
void Compare(const QInfo &text, const QInfo &plain, const std::string &path, const std::string &plainPath,
             const std::string &key)
{
    QString a, b;
    if (!text.GetString(path.c_str(), a))
        return;
    std::vector<std::string> wa, wb;
    if (!Plain(key, a.GetText(), wa))
        return;
    if (!plain.GetString(plainPath.c_str(), b) || !Plain(key, b.GetText(), wb) || wa != wb) {
        fprintf(stderr, "%s: '%s' was read as '%s'\n", path.c_str(), Joined(wa).c_str(), Joined(wb).c_str());
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text((const char *)data, size);
    if (!Clean(text))
        return 0;
    QInfo info;
    info.ReadMemory(text.data(), text.size());
    std::vector<std::string> seen;
    for (const QInfoNode *n = info.GetRoot()->child; n && seen.size() < 4; n = n->next) {
        if (n->kind != INFO_GROUP || strncmp(n->name, "shader_", 7) != 0)
            continue;
        bool again = false;
        for (const std::string &s : seen)
            again = again || s == n->name;
        if (again)
            continue;
        seen.push_back(n->name);

        DShaderState read;
        if (!DReadShaderState(text, n->name, read))
            abort();
        std::string plain = PlainFile(n->name, read), error;
        if (!DWriteShader(plain, n->name, read, error)) {
            fprintf(stderr, "%s can't be written: %s\n", n->name, error.c_str());
            abort();
        }
        DShaderState back;
        if (!Clean(plain) || !DReadShaderState(plain, n->name, back) || !back.SameAs(read)) {
            fprintf(stderr, "%s written as\n%s\nloads differently\n", n->name, plain.c_str());
            abort();
        }

        QInfo written;
        written.ReadMemory(plain.data(), plain.size());
        const std::string group = n->name;
        for (int k = 0; dShaderKeys[k]; k++)
            Compare(info, written, group + "." + dShaderKeys[k], group + "." + dShaderKeys[k], dShaderKeys[k]);
        for (int i = 0; i < read.layerCount; i++) {
            std::string layer = group + ".layer" + std::to_string(i) + ".";
            for (int k = 0; dLayerKeys[k]; k++)
                Compare(info, written, layer + dLayerKeys[k], layer + dLayerKeys[k], dLayerKeys[k]);
            for (const char *single : {"texscale_s", "texscale_t", "texscale_r"})
                Compare(info, written, layer + "texscale", layer + single, "texscale");
        }
    }
    return 0;
}
