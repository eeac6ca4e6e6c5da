// Watching files for changes on disk: the files' folders are watched through the platform layer
// and only the watched files are reported, each once per poll.
#ifndef VIREO_FILEWATCH_H
#define VIREO_FILEWATCH_H

#include <set>
#include <string>
#include <vector>

namespace plat {
struct FolderWatch;
}

class QFileWatcher
{
public:
    QFileWatcher();
    ~QFileWatcher();

    // False when the system offers no watching; Watch then fails and Poll reports nothing.
    bool IsAvailable() const { return watch != nullptr; }
    // Watches a file (which need not exist yet) by watching its folder. False when the folder
    // cannot be watched.
    bool Watch(const char *path);
    void Unwatch(const char *path);
    void UnwatchAll() { files.clear(); }
    bool IsWatched(const char *path) const;

    // The watched files changed since the last poll, as they were given to Watch, sorted and
    // without repeats. Never waits.
    std::vector<std::string> Poll();

    // A path made absolute and lexically clean (on Windows, with its letters in lower case), the
    // form files are compared in.
    static std::string Normalise(const char *path);

private:
    QFileWatcher(const QFileWatcher &) = delete;
    QFileWatcher &operator=(const QFileWatcher &) = delete;

    plat::FolderWatch *watch;
    std::set<std::string> folders;             // normalised
    std::vector<std::pair<std::string, std::string>> files; // normalised, as given
};

#endif
