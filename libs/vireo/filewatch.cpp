// File watching on top of the platform's folder watch.
#include "vireo/filewatch.h"

#include "vireo/platform/platform.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

QFileWatcher::QFileWatcher() : watch(plat::OpenFolderWatch()) {}

QFileWatcher::~QFileWatcher()
{
    plat::CloseFolderWatch(watch);
}

std::string QFileWatcher::Normalise(const char *path)
{
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path ? path : ""), ec);
    if (ec)
        p = fs::path(path ? path : "");
    std::string norm = p.lexically_normal().generic_string();
#ifdef _WIN32
    // Windows names a file the same whatever the case of its letters, and reports changes under
    // the name as created, which need not be how the file was asked for: compare letters folded.
    for (char &c : norm)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
#endif
    return norm;
}

bool QFileWatcher::Watch(const char *path)
{
    if (!watch || !path || !path[0])
        return false;
    std::string norm = Normalise(path);
    std::string folder = fs::path(norm).parent_path().generic_string();
    if (!folders.count(folder))
    {
        if (!plat::AddWatchedFolder(watch, folder.c_str()))
            return false;
        folders.insert(folder);
    }
    if (!IsWatched(path))
        files.emplace_back(norm, path);
    return true;
}

void QFileWatcher::Unwatch(const char *path)
{
    std::string norm = Normalise(path);
    files.erase(std::remove_if(files.begin(), files.end(), [&](const auto &f) { return f.first == norm; }),
                files.end());
}

bool QFileWatcher::IsWatched(const char *path) const
{
    std::string norm = Normalise(path);
    return std::any_of(files.begin(), files.end(), [&](const auto &f) { return f.first == norm; });
}

std::vector<std::string> QFileWatcher::Poll()
{
    struct Seen
    {
        const QFileWatcher *self;
        std::set<std::string> changed;
    } seen{this, {}};
    plat::PollFolderWatch(
        watch,
        [](const char *path, void *user) {
            Seen *s = (Seen *)user;
            bool all = !path[0]; // events were lost
            std::string norm = all ? std::string() : Normalise(path);
            for (const auto &f : s->self->files)
                if (all || f.first == norm)
                    s->changed.insert(f.second);
        },
        &seen);
    return std::vector<std::string>(seen.changed.begin(), seen.changed.end());
}
