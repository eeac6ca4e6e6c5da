// Folder watching on Windows: not offered yet, so the editor reloads nothing by itself there
// (a null watch makes every caller fall back to doing nothing).
#include "vireo/platform/platform.h"

namespace plat {

FolderWatch *OpenFolderWatch()
{
    return nullptr;
}

void CloseFolderWatch(FolderWatch *) {}

bool AddWatchedFolder(FolderWatch *, const char *)
{
    return false;
}

void PollFolderWatch(FolderWatch *, void (*)(const char *, void *), void *) {}

} // namespace plat
