// One table of options for the whole command line; each value is checked in full before
// anything starts, so a typo gives a message and an exit status rather than a half-run program.
#include "cmdline.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned Bit(CommandLine::Mode mode)
{
    return 1u << mode;
}

// One option of the table. A new option is one more row (and, when it takes a value, a field
// and an 'apply' function that checks and stores it).
struct Option
{
    const char *name;
    const char *valueName;  // the name of the value the option takes ("OUT.png"), or none
    CommandLine::Mode mode; // the mode it chooses; EDIT for an option that only sets something
    unsigned goesWith;      // for an option that only sets something: the modes it goes with
    const char *files;      // for a mode: its files in the usage text, none if it takes no files
    const char *help;       // lines after the first are indented under the first
    // Checks and stores the option's non-empty value; false with 'error' set to refuse it.
    bool (*apply)(CommandLine &out, const std::string &value, std::string &error);
};

// A whole text as a finite number; no blanks, no trailing characters.
bool ParseFloat(const std::string &text, float &out)
{
    if (text.empty() || isspace((unsigned char)text[0]))
        return false;
    char *end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > 1.0e6)
        return false;
    out = (float)v;
    return true;
}

bool ApplyAngles(CommandLine &out, const std::string &text, std::string &error)
{
    size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
    float v[3];
    if (b == std::string::npos || text.find(',', b + 1) != std::string::npos || !ParseFloat(text.substr(0, a), v[0]) ||
        !ParseFloat(text.substr(a + 1, b - a - 1), v[1]) || !ParseFloat(text.substr(b + 1), v[2])) {
        error = "takes three numbers of degrees RX,RY,RZ, not '" + text + "'";
        return false;
    }
    for (int i = 0; i < 3; i++)
        out.view.angles[i] = v[i];
    out.view.haveAngles = true;
    return true;
}

bool ApplyLayer(CommandLine &out, const std::string &text, std::string &error)
{
    int v = 0;
    bool ok = text.size() <= 9;
    for (char c : text)
        ok = ok && c >= '0' && c <= '9' && (v = v * 10 + (c - '0')) <= EDITOR_MAX_LAYER_ARG;
    if (!ok) {
        error = "takes a layer number from 0, not '" + text + "'";
        return false;
    }
    out.view.layer = v;
    return true;
}

bool ApplyShader(CommandLine &out, const std::string &text, std::string &)
{
    out.view.shader = text;
    return true;
}

bool ApplyRender(CommandLine &out, const std::string &text, std::string &)
{
    out.view.renderPath = text;
    return true;
}

bool ApplySheet(CommandLine &out, const std::string &text, std::string &)
{
    out.view.sheetPath = text;
    return true;
}

constexpr unsigned VIEW_MODES = Bit(CommandLine::EDIT) | Bit(CommandLine::RENDER);

constexpr Option OPTIONS[] = {
    {"--check", nullptr, CommandLine::CHECK, 0, "PATH...",
     "check shader files (or those of mod folders and models) without a window:\n"
     "FILE:LINE: warning: MESSAGE for each problem;\n"
     "exit status 0 without warnings, 1 with warnings, 2 for an unreadable file",
     nullptr},
    {"--render", "OUT.png", CommandLine::RENDER, 0, "[PATH...]",
     "draw the 3D view once into a PNG file, without a window", ApplyRender},
    {"--sheet", "OUT.png", CommandLine::SHEET, 0, "[PATH...]",
     "draw a contact sheet into a PNG file: one row per shader of the\n"
     "shader file with its name, its layers and the model's parts that use it",
     ApplySheet},
    {"--angles", "RX,RY,RZ", CommandLine::EDIT, VIEW_MODES | Bit(CommandLine::SHEET), nullptr,
     "fix the model's rotation, in degrees", ApplyAngles},
    {"--layer", "N", CommandLine::EDIT, VIEW_MODES, nullptr, "edit layer N (from 0)", ApplyLayer},
    {"--shader", "NAME", CommandLine::EDIT, VIEW_MODES, nullptr, "edit the shader NAME", ApplyShader},
    {"--version", nullptr, CommandLine::VERSION, 0, nullptr, "print the version and the commit it was built from",
     nullptr},
    {"--help", nullptr, CommandLine::HELP, 0, nullptr, "print this text", nullptr},
    {"-h", nullptr, CommandLine::HELP, 0, nullptr, "the same as --help", nullptr},
};

const Option *Find(const std::string &name)
{
    for (const Option &o : OPTIONS)
        if (name == o.name)
            return &o;
    return nullptr;
}

// The paths the editor itself takes (no option chooses it).
const char *const EDIT_FILES = "[PATH...]";

// The files a mode takes in the usage text; null when it takes none. Optional ones are in "[]".
const char *ModeFiles(const Option *mode)
{
    return mode ? mode->files : EDIT_FILES;
}

const Option *ModeOption(CommandLine::Mode mode)
{
    for (const Option &o : OPTIONS)
        if (o.mode == mode && mode != CommandLine::EDIT)
            return &o;
    return nullptr;
}

bool Refuse(CommandLine &out, const std::string &why)
{
    out.error = why;
    return false;
}

} // namespace

bool ParseCommandLine(int argc, const char *const *argv, CommandLine &out)
{
    out = CommandLine();
    const Option *chosen = nullptr;       // the option that chose the mode
    std::vector<const Option *> settings; // the options that only set something, in order
    bool help = false;
    bool optionsEnd = false;
    for (int i = 0; i < argc; i++) {
        const char *arg = argv[i] ? argv[i] : "";
        if (optionsEnd || arg[0] != '-' || strcmp(arg, "-") == 0) {
            out.files.push_back(arg);
            continue;
        }
        if (strcmp(arg, "--") == 0) {
            optionsEnd = true;
            continue;
        }
        std::string name = arg;
        const char *value = nullptr;
        size_t eq = name.find('=');
        if (eq != std::string::npos && name.compare(0, 2, "--") == 0) {
            value = arg + eq + 1;
            name.resize(eq);
        }
        const Option *o = Find(name);
        if (!o)
            return Refuse(out, "unknown option '" + name + "'");
        if (o->valueName && !value) {
            if (i + 1 >= argc || !argv[i + 1])
                return Refuse(out, name + " needs a value (" + o->valueName + ")");
            value = argv[++i];
        } else if (!o->valueName && value) {
            return Refuse(out, name + " takes no value");
        }
        if (o->valueName && !*value)
            return Refuse(out, name + " needs a value (" + o->valueName + ")");
        if (o->mode == CommandLine::HELP) {
            help = true;
        } else if (o->mode != CommandLine::EDIT) {
            if (chosen && chosen->mode != o->mode)
                return Refuse(out, std::string(chosen->name) + " and " + o->name + " can't be used together");
            chosen = o;
            out.mode = o->mode;
        } else {
            settings.push_back(o);
        }
        std::string why;
        if (o->apply && !o->apply(out, value, why))
            return Refuse(out, name + " " + why);
    }
    if (help) {
        out.mode = CommandLine::HELP;
        out.files.clear();
        out.view = EditorOptions();
        return true;
    }
    for (const Option *o : settings)
        if (!(o->goesWith & Bit(out.mode)))
            return Refuse(out, std::string(o->name) + " does not go with " + (chosen ? chosen->name : "the editor"));
    const Option *mode = ModeOption(out.mode);
    const char *files = ModeFiles(mode);
    if (!files && !out.files.empty())
        return Refuse(out, "unexpected argument '" + out.files[0] + "'");
    if (files && files[0] != '[' && out.files.empty())
        return Refuse(out, std::string(mode->name) + " needs " + files);
    return true;
}

std::string CommandLineUsage(const char *program)
{
    const std::string p = program ? program : "lacquer";
    const CommandLine::Mode modes[] = {CommandLine::EDIT, CommandLine::CHECK, CommandLine::RENDER, CommandLine::SHEET};
    std::string text;
    for (CommandLine::Mode m : modes) {
        text += (text.empty() ? "usage: " : "       ") + p;
        if (const Option *mode = ModeOption(m)) {
            text += std::string(" ") + mode->name;
            if (mode->valueName)
                text += std::string(" ") + mode->valueName;
        }
        if (const char *files = ModeFiles(ModeOption(m)))
            text += std::string(" ") + files;
        for (const Option &o : OPTIONS)
            if (o.goesWith & Bit(m))
                text += std::string(" [") + o.name + " " + o.valueName + "]";
        text += "\n";
    }
    text += "options:\n";
    const size_t column = 21; // where the help texts start
    for (const Option &o : OPTIONS) {
        std::string line = std::string("  ") + o.name + (o.valueName ? std::string(" ") + o.valueName : "");
        line.resize(std::max(line.size() + 1, column), ' ');
        for (const char *h = o.help; *h; h++)
            line += *h == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *h);
        text += line + "\n";
    }
    text += "paths:\n"
            "  PATH is a mod folder, a model (.kmf), a shader file (.shd), or a model and a shader\n"
            "  file, from the current folder or absolute; the program then works in the mod's folder.\n"
            "  A mod folder: the model its lacquer.ini names (prefs.model) and models/edit.shd.\n"
            "  A model alone: the .shd of the same name beside it, else edit.shd in its folder.\n"
            "  A shader file alone: the model the lacquer.ini of the folder around it names (looked\n"
            "  for upward), else none. No PATH: the current folder when it holds a lacquer.ini,\n"
            "  else the sample that comes with the program. Map names are read from the shader\n"
            "  file's folder. A path that does not exist: exit status 2.\n"
            "settings:\n"
            "  The mod's lacquer.ini (model, size, window and view sizes, fog) is read, never\n"
            "  written. Window size and place, remembered folders and recent files are the user's,\n"
#ifdef _WIN32
            "  in %APPDATA%\\Lacquer\\lacquer.ini.\n"
#else
            "  in $XDG_CONFIG_HOME/lacquer/lacquer.ini (else ~/.config/lacquer/lacquer.ini).\n"
#endif
            "environment:\n"
            "  LACQUER_PLATFORM   x11 or egl (Linux): the only way to draw that is tried; without it\n"
            "                     --render and --sheet draw on the X display when one opens, else\n"
            "                     off the screen\n";
    return text;
}
