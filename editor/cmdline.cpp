#include "cmdline.h"

#include <cstring>

namespace {

// One option of the table. A new option is one more row (and, when it takes a value, a field
// in CommandLine and an 'apply' function that checks and stores it).
struct Option
{
    const char *name;
    const char *valueName; // the name of the value the option takes ("OUT.png"), or none
    CommandLine::Mode mode; // the mode it chooses; EDIT for an option that only sets something
    const char *files;     // for a mode: its files in the usage text, none if it takes no files
    const char *help;
    // Checks and stores the option's value; false with 'error' set to refuse it.
    bool (*apply)(CommandLine &out, const char *value, std::string &error);
};

const Option OPTIONS[] = {
    {"--check", nullptr, CommandLine::CHECK, "FILE.shd...",
     "check shader files without a window: FILE:LINE: warning: MESSAGE for each problem;\n"
     "                   exit status 0 without warnings, 1 with warnings, 2 for an unreadable file",
     nullptr},
    {"--help", nullptr, CommandLine::HELP, nullptr, "print this text", nullptr},
    {"-h", nullptr, CommandLine::HELP, nullptr, "the same as --help", nullptr},
};

const Option *Find(const std::string &name)
{
    for (const Option &o : OPTIONS)
        if (name == o.name)
            return &o;
    return nullptr;
}

const Option *ModeOption(CommandLine::Mode mode)
{
    for (const Option &o : OPTIONS)
        if (o.mode == mode)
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
    const Option *chosen = nullptr; // the option that chose the mode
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
        if (o->mode == CommandLine::HELP) {
            help = true;
        } else if (o->mode != CommandLine::EDIT) {
            if (chosen && chosen->mode != o->mode)
                return Refuse(out, std::string(chosen->name) + " and " + o->name + " can't be used together");
            chosen = o;
            out.mode = o->mode;
        }
        std::string why;
        if (o->apply && !o->apply(out, value, why))
            return Refuse(out, name + ": " + why);
    }
    if (help) {
        out.mode = CommandLine::HELP;
        out.files.clear();
        return true;
    }
    const Option *mode = ModeOption(out.mode);
    const char *files = mode ? mode->files : nullptr;
    if (!files && !out.files.empty())
        return Refuse(out, "unexpected argument '" + out.files[0] + "'");
    if (files && out.files.empty())
        return Refuse(out, std::string(mode->name) + " needs " + files);
    return true;
}

std::string CommandLineUsage(const char *program)
{
    std::string p = program ? program : "lacquer";
    std::string text = "usage: " + p + "\n";
    for (const Option &o : OPTIONS) {
        if (o.mode == CommandLine::EDIT || o.mode == CommandLine::HELP)
            continue;
        text += "       " + p + " " + o.name;
        if (o.valueName)
            text += std::string(" ") + o.valueName;
        if (o.files)
            text += std::string(" ") + o.files;
        text += "\n";
    }
    text += "options:\n";
    for (const Option &o : OPTIONS) {
        std::string head = std::string("  ") + o.name + (o.valueName ? std::string(" ") + o.valueName : "");
        if (head.size() < 18)
            head.resize(18, ' ');
        text += head + " " + o.help + "\n";
    }
    return text;
}
