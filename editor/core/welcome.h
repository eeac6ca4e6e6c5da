// What the view says when nothing is open: how to open something, and the files opened last.
#ifndef LACQUER_WELCOME_H
#define LACQUER_WELCOME_H

#include <functional>
#include <string>
#include <vector>

struct WelcomeLine
{
    std::string text;
    bool dim; // a heading's note or a file that is gone: drawn greyed
};

// The welcome text for the recent files (absolute paths, most recent first): each file's name
// with its folder, one that no longer exists (as 'exists' says) greyed and saying so.
std::vector<WelcomeLine> WelcomeText(const std::vector<std::string> &recent,
                                     const std::function<bool(const std::string &)> &exists);

#endif
