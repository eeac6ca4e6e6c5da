// Folder watching with Linux's inotify: one non-blocking descriptor, one watch per folder.
#include "vireo/platform/platform.h"


#include <cerrno>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

namespace plat {

// Turns inotify events into "folder/name" paths. AddWatchedFolder files each folder under the
// watch descriptor the kernel returns, and PollFolderWatch looks that descriptor up again, because
// an event carries only the name inside its folder. The struct owns the inotify descriptor, which
// CloseFolderWatch closes before freeing it.
struct FolderWatch
{
    int fd = -1;
    std::map<int, std::string> folders; // watch descriptor to folder, as given
};

FolderWatch *OpenFolderWatch()
{
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    FolderWatch *w = new FolderWatch;
    w->fd = fd;
    return w;
}

void CloseFolderWatch(FolderWatch *watch)
{
    if (!watch)
        return;
    close(watch->fd);
    delete watch;
}

bool AddWatchedFolder(FolderWatch *watch, const char *folder)
{
    if (!watch || !folder || !folder[0])
        return false;
    const uint32_t events = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE;
    // IN_ONLYDIR makes the call fail for a path that is not a folder.
    int wd = inotify_add_watch(watch->fd, folder, events | IN_ONLYDIR);
    if (wd < 0)
        return false;
    // Adding a folder again gives the same descriptor; the first spelling is kept.
    watch->folders.emplace(wd, folder);
    return true;
}

void PollFolderWatch(FolderWatch *watch, void (*changed)(const char *path, void *user), void *user)
{
    if (!watch || !changed)
        return;
    alignas(struct inotify_event) char buf[16384];
    for (;;)
    {
        ssize_t n = read(watch->fd, buf, sizeof buf);
        if (n <= 0)
            return; // EAGAIN: nothing more now
        for (ssize_t at = 0; at + (ssize_t)sizeof(struct inotify_event) <= n;)
        {
            const struct inotify_event *e = (const struct inotify_event *)(buf + at);
            // Records vary in length: a header, then len bytes of padded name. Stepping on before
            // the checks lets each continue below reach the next record; a 16-byte header with len
            // 16 moves at by 32.
            at += (ssize_t)sizeof(struct inotify_event) + e->len;
            // An overflow event belongs to no folder (its wd is -1), so it is handled before the
            // lookup.
            if (e->mask & IN_Q_OVERFLOW)
            {
                changed("", user);
                continue;
            }
            // The kernel has dropped this watch, for instance because the folder was deleted, so
            // its descriptor no longer stands for the folder.
            if (e->mask & IN_IGNORED)
            {
                watch->folders.erase(e->wd);
                continue;
            }
            // Without a name the event concerns the watched folder itself; events about
            // sub-folders are skipped too.
            if (e->len == 0 || (e->mask & IN_ISDIR) || at > n)
                continue;
            auto f = watch->folders.find(e->wd);
            if (f == watch->folders.end())
                continue;
            std::string path = f->second;
            if (!path.empty() && path.back() != '/')
                path += '/';
            path += e->name;
            changed(path.c_str(), user);
        }
    }
}

} // namespace plat
