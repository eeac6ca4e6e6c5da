/*
 * Turns build-time macros into the version, the editor's title and the --version line, which omits
 * the commit when it is empty.
 */
#include "version.h"

#include "version_commit.h"

const char *LacquerVersion()
{
    return LACQUER_VERSION;
}

const char *LacquerTitle()
{
    return "Lacquer shader editor v" LACQUER_VERSION_SHORT;
}

std::string LacquerVersionLine(const char *program)
{
    std::string line = std::string(program) + " " + LACQUER_VERSION;
    if (*LACQUER_COMMIT)
        line += std::string(" (commit ") + LACQUER_COMMIT + ")";
    return line + "\n";
}
