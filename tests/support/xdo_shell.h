// Pieces of the shell commands with which tests drive another program's windows through
// xdotool.
#ifndef TESTS_SUPPORT_XDO_SHELL_H
#define TESTS_SUPPORT_XDO_SHELL_H

#include <string>

namespace xdoshell {

// A shell loop that ends once no visible window has the title, or after the given seconds.
inline std::string UntilGone(const std::string &title, int seconds)
{
    return "for i in $(seq " + std::to_string(seconds * 10) + "); do xdotool search --onlyvisible --name '" + title +
           "' >/dev/null 2>&1 || break; sleep 0.1; done; ";
}

} // namespace xdoshell

#endif
