// Whole-file replacement that keeps the previous contents as a backup, on Windows: the new data
// goes into a temporary file in the target's folder, a copy of the target replaces the backup,
// and the temporary file then replaces the target (MoveFileEx, written through), so a failure
// before the moves leaves both as they were.
#include "vireo/platform/win32/win32_internal.h"

#include <cstdio>
#include <string>

namespace plat {

bool SaveFileWithBackup(const char *path, const void *data, size_t size, const char *backup, char *err,
                        size_t errSize)
{
    auto say = [&](const std::string &text) {
        if (err && errSize)
            snprintf(err, errSize, "%s", text.c_str());
        return false;
    };
    const std::string target = path ? path : "";
    size_t slash = target.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    char temp[MAX_PATH];
    if (dir.size() >= MAX_PATH - 14 || !GetTempFileNameA(dir.c_str(), "lqr", 0, temp))
        return say("can't create a file beside " + target);
    FILE *f = fopen(temp, "wb");
    bool ok = f && (size == 0 || fwrite(data, 1, size, f) == size) && fflush(f) == 0;
    if (f && fclose(f) != 0)
        ok = false;
    if (!ok) {
        DeleteFileA(temp);
        return say("can't write " + target);
    }
    const bool exists = GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (exists && backup) {
        // A copy, not a move: the target stays in place until the new file replaces it.
        std::string bakTemp = std::string(temp) + ".bak";
        if (!CopyFileA(target.c_str(), bakTemp.c_str(), FALSE) ||
            !MoveFileExA(bakTemp.c_str(), backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileA(bakTemp.c_str());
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

} // namespace plat
