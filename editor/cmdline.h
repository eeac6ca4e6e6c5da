// The program's command line: which mode runs and on what. Parsing only; nothing runs here, so
// any argument list can be parsed safely (the fuzz target does so).
#ifndef LACQUER_CMDLINE_H
#define LACQUER_CMDLINE_H

#include <string>
#include <vector>

struct CommandLine
{
    enum Mode
    {
        EDIT,  // the interactive editor (no arguments)
        CHECK, // --check FILE.shd...: print the problems of shader files, no window
        HELP,  // --help: print the usage text
    };
    Mode mode = EDIT;
    std::vector<std::string> files; // the files after the options, for modes that take them
    std::string error;              // why the line was refused
};

// Parses the arguments that follow the program name. "--name=value" and "--name value" give an
// option its value; "--" ends the options, so every later argument is a file. False, with
// 'error' set, for an unknown option, a missing or unexpected value, two modes at once, or
// files the mode does not take (or none where it needs them). "--help" wins over everything
// else that parses.
bool ParseCommandLine(int argc, const char *const *argv, CommandLine &out);

// The usage text: a synopsis and one line per option.
std::string CommandLineUsage(const char *program);

#endif
