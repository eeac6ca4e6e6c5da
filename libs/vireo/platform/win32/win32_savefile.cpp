// Whole-file saves on Windows (SaveFile, and SaveFileWithBackup for the shader document): the
// new contents go to a temporary file in the target's folder, which then replaces the target in
// one step (MoveFileEx), so a failed write leaves the old contents. Devices, files with several
// names (hard links) and, when the folder takes no temporary file, writable files are written in
// place.
#include "vireo/platform/win32/win32_internal.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

namespace {

bool WriteAll(FILE *f, const void *data, size_t size)
{
    return (size == 0 || fwrite(data, 1, size, f) == size) && fflush(f) == 0;
}

bool WriteInPlace(const char *path, const void *data, size_t size)
{
    FILE *f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = WriteAll(f, data, size);
    if (fclose(f) != 0)
        ok = false;
    if (!ok && errno == 0)
        errno = EIO;
    return ok;
}

// Whether the existing file has more than one name (hard links). Replacing it would leave the
// other names with the old contents, so such a file is written in place.
bool HasSeveralNames(const char *path)
{
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool several = GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1;
    CloseHandle(h);
    return several;
}

// Makes a new, empty temporary file in the folder of path; its name goes into temp.
bool NewTempBeside(const char *path, char temp[MAX_PATH])
{
    std::string target = path;
    size_t slash = target.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    return dir.size() < MAX_PATH - 14 && GetTempFileNameA(dir.c_str(), "lqr", 0, temp);
}

// Writes the bytes as the whole contents of the file name.
bool WriteFileBytes(const char *name, const void *data, size_t size)
{
    FILE *f = fopen(name, "wb");
    bool ok = f && WriteAll(f, data, size);
    if (f && fclose(f) != 0)
        ok = false;
    return ok;
}

} // namespace

bool SaveFile(const char *path, const void *data, size_t size)
{
    if (!path || !*path || (!data && size)) {
        errno = EINVAL;
        return false;
    }
    DWORD attrs = GetFileAttributesA(path);
    bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (exists && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return false;
    }
    // Names such as "NUL" or "CON" are devices, not files: write to them as they are.
    if (exists && (attrs & FILE_ATTRIBUTE_DEVICE))
        return WriteInPlace(path, data, size);
    if (exists && !(attrs & FILE_ATTRIBUTE_READONLY) && HasSeveralNames(path))
        return WriteInPlace(path, data, size);

    char temp[MAX_PATH];
    if (!NewTempBeside(path, temp)) {
        // The folder takes no temporary file: a writable file is still written in place.
        return WriteInPlace(path, data, size);
    }
    bool ok = WriteFileBytes(temp, data, size);
    if (ok && exists && (attrs & FILE_ATTRIBUTE_READONLY)) {
        // A read-only target stays unwritten, as it would be when opened for writing.
        ok = false;
        errno = EACCES;
    }
    if (ok && !MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        errno = EACCES;
    }
    if (!ok) {
        DeleteFileA(temp);
        if (errno == 0)
            errno = EIO;
    }
    return ok;
}

bool SaveFileWithBackup(const char *path, const void *data, size_t size, const char *backup, const void *backupData,
                        size_t backupSize, char *err, size_t errSize)
{
    auto say = [&](const std::string &text) {
        if (err && errSize)
            snprintf(err, errSize, "%s", text.c_str());
        return false;
    };
    const std::string target = path ? path : "";
    if (IsReadOnlyFile(target.c_str())) {
        errno = EACCES;
        return say(target + " is read-only");
    }
    char temp[MAX_PATH];
    if (!NewTempBeside(target.c_str(), temp))
        return say("can't create a file beside " + target);
    if (!WriteFileBytes(temp, data, size)) {
        DeleteFileA(temp);
        return say("can't write " + target);
    }
    // The new data is safely written: the previous contents replace the backup.
    if (backup) {
        char bakTemp[MAX_PATH] = "";
        if (!NewTempBeside(backup, bakTemp) || !WriteFileBytes(bakTemp, backupData, backupSize) ||
            !MoveFileExA(bakTemp, backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileA(bakTemp);
            DeleteFileA(temp);
            return say(std::string("can't keep ") + backup);
        }
    }
    if (!MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temp);
        return say("can't replace " + target);
    }
    return true;
}

bool IsReadOnlyFile(const char *path)
{
    if (!path || !*path)
        return false;
    DWORD attrs = GetFileAttributesA(path);
    if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) && (attrs & FILE_ATTRIBUTE_READONLY))
        return true;
    // A folder's read-only attribute says nothing about new files: whether one can be made
    // there is tried instead.
    char temp[MAX_PATH];
    if (NewTempBeside(path, temp)) {
        DeleteFileA(temp);
        return false;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace plat
