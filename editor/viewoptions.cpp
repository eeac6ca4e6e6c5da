// Parsing of the view options: each checked in full before anything starts, so a typo gives a
// message and an exit status rather than a half-run program.
#include "viewoptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A whole text as a finite number; no blanks, no trailing characters.
bool ParseFloat(const std::string &text, float &out)
{
    // strtod would skip leading blanks, so they are turned away here. Empty text must go too:
    // strtod would stop at its start, which is also its end, and the check below would take it for
    // 0.
    if (text.empty() || isspace((unsigned char)text[0]))
        return false;
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite turns away; trailing characters, as in
    // "12x", leave end short of the end of the text.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v) ||
        std::fabs(v) > 1.0e6)
        return false;
    out = (float)v;
    return true;
}

bool ParseAngles(const std::string &text, float out[3])
{
    // Exactly two commas are needed. For "10,-5,30" a is 2 and b is 5, giving "10", "-5" and "30".
    // The parts are stored as they parse, so a bad later one leaves the earlier ones in out.
    size_t a = text.find(',');
    if (a == std::string::npos)
        return false;
    size_t b = text.find(',', a + 1);
    if (b == std::string::npos || text.find(',', b + 1) != std::string::npos)
        return false;
    return ParseFloat(text.substr(0, a), out[0]) && ParseFloat(text.substr(a + 1, b - a - 1), out[1]) &&
           ParseFloat(text.substr(b + 1), out[2]);
}

bool ParseLayer(const std::string &text, int &out)
{
    // Nine digits reach 999999999 at most, which fits a 32-bit int, so the sum below can't
    // overflow before the limit is checked. Leading zeros pass: "007" is 7.
    if (text.empty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (v > EDITOR_MAX_LAYER_ARG)
        return false;
    out = v;
    return true;
}

} // namespace

const char *EditorUsage()
{
    return "pictures and view options:\n"
           "       lacquer [--angles RX,RY,RZ] [--layer N] [--shader NAME]\n"
           "       lacquer --render OUT.png [--angles RX,RY,RZ] [--layer N] [--shader NAME]\n"
           "       lacquer --sheet OUT.png [--angles RX,RY,RZ]\n"
           "  --render OUT.png   draw the 3D view once into a PNG file, without a window\n"
           "  --sheet OUT.png    draw a contact sheet into a PNG file: one row per shader of the\n"
           "                     shader file with its name, its layers and the model's parts\n"
           "                     that use it\n"
           "  --angles RX,RY,RZ  fix the model's rotation, in degrees\n"
           "  --layer N          edit layer N (from 0)\n"
           "  --shader NAME      edit the shader NAME\n";
}

// Shared by ParseEditorOptions and IsEditorOption. A name added here needs its own branch in
// ParseEditorOptions, or the last else there stores its value as the shader.
static const char *const kOptions[] = {"--render", "--sheet", "--angles", "--layer", "--shader"};

bool IsEditorOption(const char *arg)
{
    std::string name = arg ? arg : "";
    name = name.substr(0, name.find('='));
    for (const char *o : kOptions)
        if (name == o)
            return true;
    return false;
}

bool ParseEditorOptions(int argc, const char *const *argv, EditorOptions &out, std::string &error)
{
    out = EditorOptions();
    error.clear();
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i] ? argv[i] : "";
        std::string name = arg, value;
        bool inlineValue = false;
        size_t eq = name.find('=');
        // Cut at the first '=', so "--shader=a=b" gives the value "a=b".
        if (name.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        bool known = false;
        for (const char *o : kOptions)
            known = known || name == o;
        if (!known) {
            error = "unknown argument '" + std::string(arg) + "'";
            return false;
        }
        if (!inlineValue) {
            if (i + 1 >= argc || !argv[i + 1]) {
                error = name + " needs a value";
                return false;
            }
            // Taken whatever it starts with, so "--angles -30,0,0" works; stepping i keeps the
            // value from being read as an option.
            value = argv[++i];
        }
        if (value.empty()) {
            error = name + " needs a value";
            return false;
        }
        if (name == "--render") {
            out.renderPath = value;
        } else if (name == "--sheet") {
            out.sheetPath = value;
        } else if (name == "--angles") {
            if (!ParseAngles(value, out.angles)) {
                error = "--angles takes three numbers of degrees RX,RY,RZ, not '" + value + "'";
                return false;
            }
            out.haveAngles = true;
        } else if (name == "--layer") {
            if (!ParseLayer(value, out.layer)) {
                error = "--layer takes a layer number from 0, not '" + value + "'";
                return false;
            }
        } else {
            out.shader = value;
        }
    }
    // Checked after the loop so that the order of the options doesn't matter. A layer of 0 or more
    // means --layer was given, as ParseLayer yields no negative number.
    if (!out.sheetPath.empty()) {
        if (!out.renderPath.empty()) {
            error = "--sheet and --render write different pictures; give one of them";
            return false;
        }
        if (out.layer >= 0 || !out.shader.empty()) {
            error = std::string(out.layer >= 0 ? "--layer" : "--shader") +
                    " does not go with --sheet, which shows every shader and layer";
            return false;
        }
    }
    return true;
}
