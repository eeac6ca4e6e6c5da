// The user's own files: where their settings live (window places, remembered folders, recent
// files; never the mod's lacquer.ini, which belongs to the mod and its version control) and the
// list of files they opened last.
#ifndef LACQUER_USERFILES_H
#define LACQUER_USERFILES_H

#include <functional>
#include <string>
#include <vector>

class QInfo;

// Reads an environment variable: its value, or null when it is not set.
using EnvLookup = std::function<const char *(const char *name)>;

// The user's settings file: "$XDG_CONFIG_HOME/lacquer/lacquer.ini", else
// "$HOME/.config/lacquer/lacquer.ini"; on Windows "%APPDATA%\Lacquer\lacquer.ini". A variable
// that is empty or not an absolute path counts as unset. Empty when no variable gives a folder.
std::string UserSettingsFile(const EnvLookup &env, bool windows);

// The files opened last, most recent first, at most MAX; kept in the user's settings under
// "recent.file0" to "recent.file9".
class RecentFiles
{
public:
    static const int MAX = 10;

    void Read(const QInfo &settings);
    // Writes the list into the settings (unused places become empty).
    void Write(QInfo &settings) const;
    // Puts an absolute path first; the same path further down moves up, the eleventh goes. A
    // path with control characters, which the settings file cannot hold, is not listed (nor
    // read back from a damaged file).
    void Add(const std::string &path);
    const std::vector<std::string> &Files() const { return files; }

private:
    std::vector<std::string> files;
};

#endif
