#include "userfiles.h"

#include "vireo/info.h"
#include "vireo/qstring.h"

#include <algorithm>

namespace {

// A folder named by a variable: set, not empty, and absolute (a relative one would land in
// whatever folder the program happens to run in).
std::string Folder(const EnvLookup &env, const char *name, bool windows)
{
    const char *v = env(name);
    std::string s = v ? v : "";
    bool absolute = !s.empty() && (s[0] == '/' || (windows && (s[0] == '\\' || (s.size() > 2 && s[1] == ':'))));
    if (!absolute)
        return "";
    while (s.size() > 1 && (s.back() == '/' || (windows && s.back() == '\\')))
        s.pop_back();
    return s;
}

std::string RecentKey(int i)
{
    return "recent.file" + std::to_string(i);
}

} // namespace

std::string UserSettingsFile(const EnvLookup &env, bool windows)
{
    if (windows) {
        std::string appData = Folder(env, "APPDATA", true);
        return appData.empty() ? "" : appData + "\\Lacquer\\lacquer.ini";
    }
    std::string config = Folder(env, "XDG_CONFIG_HOME", false);
    if (!config.empty())
        return config + "/lacquer/lacquer.ini";
    std::string home = Folder(env, "HOME", false);
    return home.empty() ? "" : home + "/.config/lacquer/lacquer.ini";
}

namespace {

// A path the settings file can hold as one value: no control characters (a line break would end
// the value and start another key).
bool Storable(const std::string &path)
{
    return !path.empty() &&
           std::none_of(path.begin(), path.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
}

} // namespace

void RecentFiles::Read(const QInfo &settings)
{
    files.clear();
    for (int i = 0; i < MAX; i++) {
        QString s;
        settings.GetString(RecentKey(i).c_str(), s, "");
        std::string path = s.GetText();
        if (Storable(path) && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
}

void RecentFiles::Write(QInfo &settings) const
{
    for (int i = 0; i < MAX; i++)
        settings.SetString(RecentKey(i).c_str(), i < (int)files.size() ? files[(size_t)i].c_str() : "");
}

void RecentFiles::Add(const std::string &path)
{
    if (!Storable(path))
        return;
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > (size_t)MAX)
        files.resize((size_t)MAX);
}
