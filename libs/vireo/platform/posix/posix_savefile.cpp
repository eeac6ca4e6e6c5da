// Saving a whole file by name on POSIX systems: SaveFile (the contract is QSaveFile's,
// vireo/savefile.h) and SaveFileWithBackup (the shader document's save).
#include "vireo/platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Longer chains of symbolic links are taken to be a loop, as the system itself does.
const int MAX_LINK_HOPS = 40;

// The path a save lands on: symbolic links are followed to the path they name, dangling ones
// included, so that saving through a link whose target does not exist yet creates the target.
// False (errno ELOOP) for a chain that does not end.
bool FollowLinks(const std::string &path, std::string &out)
{
    std::string p = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; hop++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            out = p;
            return true;
        }
        std::vector<char> buf((size_t)(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = readlink(p.c_str(), buf.data(), buf.size());
        if (n <= 0 || (size_t)n >= buf.size()) {
            // Changed or removed since it was looked at: save to the name as it stands.
            out = p;
            return true;
        }
        std::string link(buf.data(), (size_t)n);
        if (link[0] == '/') {
            p = link;
        } else {
            // A relative link names a path from the folder the link is in.
            size_t slash = p.rfind('/');
            p = slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
        }
    }
    errno = ELOOP;
    return false;
}

bool WriteAll(int fd, const void *data, size_t size)
{
    const char *p = (const char *)data;
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file or folder with no write permission in its mode is read-only for every user: the
// superuser, whom access() lets write anything, included. Otherwise the user's own permission
// (and a read-only file system) decides.
bool MarkedReadOnly(const std::string &path, const struct stat &st, int access_mode)
{
    return (st.st_mode & 0222) == 0 || access(path.c_str(), access_mode) != 0;
}

void SyncFolderOf(const std::string &path)
{
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// Writes the bytes to a new temporary file beside the target, with the target's permissions
// (and, where allowed, its owner), flushed to the disk. A new target takes them from 'like'
// when that file exists, else gets the ones the umask gives. Answers the temporary file's name,
// or "" with errno set; 'noTemp' is set when the folder did not take the file.
std::string WriteTemp(const std::string &target, const void *data, size_t size, bool &noTemp,
                      const std::string &like = "")
{
    noTemp = false;
    std::string temp = target + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        noTemp = true;
        return "";
    }
    bool ok = WriteAll(fd, data, size);
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0 || (!like.empty() && stat(like.c_str(), &st) == 0)) {
        mode = st.st_mode & 07777;
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Only who may change the owner keeps it; the mode is kept regardless.
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    ok = ok && fchmod(fd, mode) == 0;
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        int why = errno;
        unlink(temp.c_str());
        errno = why;
        return "";
    }
    return temp;
}

// Puts a written temporary file in the target's place; on failure the temporary file goes.
bool Replace(const std::string &temp, const std::string &target)
{
    if (rename(temp.c_str(), target.c_str()) != 0) {
        int why = errno;
        unlink(temp.c_str());
        errno = why;
        return false;
    }
    SyncFolderOf(target);
    return true;
}

// Writes the bytes to a temporary file beside the target and renames it over the target.
// 'noTemp' is set when the folder did not take the temporary file (nothing was changed then).
bool ReplaceAtomically(const std::string &target, const void *data, size_t size, bool &noTemp)
{
    std::string temp = WriteTemp(target, data, size, noTemp);
    return !temp.empty() && Replace(temp, target);
}

void Say(char *err, size_t errSize, const std::string &text)
{
    if (err && errSize)
        snprintf(err, errSize, "%s: %s", text.c_str(), strerror(errno));
}

// Writes the bytes over what the file holds now. The file is opened without truncating it and
// cut to the new length only after the bytes are written, so a file whose blocks are already
// there is not emptied first. Non-blocking open: a FIFO without a reader fails (ENXIO) instead
// of hanging the program; writes then block as usual.
bool WriteInPlace(const std::string &target, const void *data, size_t size)
{
    int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    int fl = fcntl(fd, F_GETFL);
    ok = ok && fl >= 0 && fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == 0;
    ok = ok && WriteAll(fd, data, size);
    if (ok && S_ISREG(st.st_mode)) {
        ok = ftruncate(fd, (off_t)size) == 0;
        ok = ok && fsync(fd) == 0;
    }
    int why = errno;
    if (close(fd) != 0)
        return false;
    errno = why;
    return ok;
}

} // namespace

namespace plat {

bool SaveFile(const char *path, const void *data, size_t size)
{
    if (!path || !path[0] || (!data && size > 0)) {
        errno = EINVAL;
        return false;
    }
    std::string target;
    if (!FollowLinks(path, target))
        return false;

    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // Renaming over a read-only file would replace it: it is refused as a write to it is.
        if (S_ISREG(st.st_mode) && MarkedReadOnly(target, st, W_OK)) {
            errno = EACCES;
            return false;
        }
        // Replacing a FIFO or device would put a regular file in its place; replacing one name
        // of a file with several would leave the others with the old contents.
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1)
            return WriteInPlace(target, data, size);
    }
    bool noTemp = false;
    if (ReplaceAtomically(target, data, size, noTemp))
        return true;
    // A folder that takes no new file (read-only for us) still lets a writable file be saved.
    if (noTemp && stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return WriteInPlace(target, data, size);
    return false;
}

bool SaveFileWithBackup(const char *pathText, const void *data, size_t size, const char *backup, const void *backupData,
                        size_t backupSize, char *err, size_t errSize)
{
    std::string path;
    if (!pathText || !pathText[0] || !FollowLinks(pathText, path)) {
        Say(err, errSize, std::string("can't save ") + (pathText ? pathText : ""));
        return false;
    }
    if (IsReadOnlyFile(path.c_str())) {
        errno = EACCES;
        if (err && errSize)
            snprintf(err, errSize, "%s is read-only", pathText);
        return false;
    }
    // Both new files are written before either takes its place, so a failure up to the
    // renames leaves the file and the backup as they were.
    bool noTemp = false;
    std::string temp = WriteTemp(path, data, size, noTemp);
    if (temp.empty()) {
        Say(err, errSize, (noTemp ? "can't create a file beside " : "can't write ") + path);
        return false;
    }
    if (backup) {
        // A new backup holds the file's bytes: it gets the file's permissions, not wider ones.
        std::string bakTemp = WriteTemp(backup, backupData, backupSize, noTemp, path);
        if (bakTemp.empty() || !Replace(bakTemp, backup)) {
            int why = errno;
            unlink(temp.c_str());
            errno = why;
            Say(err, errSize, std::string("can't keep ") + backup);
            return false;
        }
    }
    if (!Replace(temp, path)) {
        Say(err, errSize, "can't replace " + path);
        return false;
    }
    return true;
}

bool IsReadOnlyFile(const char *pathText)
{
    std::string path;
    // A path that cannot be followed is left to the save, which says why it fails.
    if (!pathText || !pathText[0] || !FollowLinks(pathText, path))
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && MarkedReadOnly(path, st, W_OK))
        return true;
    const std::string dir = FolderOf(path);
    return stat(dir.c_str(), &st) == 0 && MarkedReadOnly(dir, st, W_OK | X_OK);
}

} // namespace plat
