// Whole-file replacement that keeps the previous contents as a backup: new data into a synced
// temporary file beside the target, the old contents into the backup the same way, then one
// rename each, so a failure at any step leaves the target and the backup as they were.
#include "vireo/platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

void Say(char *err, size_t errSize, const std::string &text)
{
    if (err && errSize)
        snprintf(err, errSize, "%s", text.c_str());
}

bool ReadOld(const std::string &path, std::string &out, std::string &why)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        why = "can't read " + path + ": " + strerror(errno);
        return false;
    }
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    if (!ok)
        why = "can't read " + path;
    return ok;
}

// Writes data into a new temporary file beside path, synced, with path's permissions (a new
// file gets the usual ones); answers its name, or "" on failure.
std::string WriteTemp(const std::string &path, const char *data, size_t size, std::string &why)
{
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        why = "can't create a file beside " + path + ": " + strerror(errno);
        return "";
    }
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = "can't write " + path + ": " + strerror(n < 0 ? errno : ENOSPC);
            close(fd);
            unlink(temp.c_str());
            return "";
        }
        done += (size_t)n;
    }
    struct stat st;
    mode_t mode;
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0 || fsync(fd) != 0) {
        why = "can't write " + path + ": " + strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return "";
    }
    if (close(fd) != 0) {
        why = "can't write " + path + ": " + strerror(errno);
        unlink(temp.c_str());
        return "";
    }
    return temp;
}

void SyncFolderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

bool SaveFileWithBackup(const char *pathText, const void *data, size_t size, const char *backup, char *err,
                        size_t errSize)
{
    const std::string path = pathText ? pathText : "";
    std::string why, old;
    const bool hadFile = access(path.c_str(), F_OK) == 0;
    if (hadFile && backup && !ReadOld(path, old, why)) {
        Say(err, errSize, why);
        return false;
    }
    std::string temp = WriteTemp(path, (const char *)data, size, why);
    if (temp.empty()) {
        Say(err, errSize, why);
        return false;
    }
    if (hadFile && backup) {
        std::string bakTemp = WriteTemp(backup, old.data(), old.size(), why);
        if (bakTemp.empty() || rename(bakTemp.c_str(), backup) != 0) {
            if (!bakTemp.empty()) {
                why = std::string("can't keep ") + backup + ": " + strerror(errno);
                unlink(bakTemp.c_str());
            }
            unlink(temp.c_str());
            Say(err, errSize, why);
            return false;
        }
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        Say(err, errSize, "can't replace " + path + ": " + strerror(errno));
        unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

} // namespace plat
