// Process entry: the command line chooses between the editor and the modes that run without a
// window.
#include "check.h"
#include "cmdline.h"
#include "editor.h"

#include <cstdio>

int main(int argc, char **argv)
{
    CommandLine cl;
    if (!ParseCommandLine(argc - 1, argv + 1, cl)) {
        fprintf(stderr, "lacquer: %s\n%s", cl.error.c_str(), CommandLineUsage("lacquer").c_str());
        return 2;
    }
    switch (cl.mode) {
    case CommandLine::HELP:
        fputs(CommandLineUsage("lacquer").c_str(), stdout);
        return 0;
    case CommandLine::CHECK:
        return CheckShaderFiles(cl.files, stdout, stderr);
    case CommandLine::EDIT:
        break;
    }
    return EditorMain();
}
