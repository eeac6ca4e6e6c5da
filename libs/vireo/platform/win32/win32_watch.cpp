// Folder watching on Windows: each watched folder is a directory handle with one overlapped
// ReadDirectoryChangesW request always outstanding. Polling asks whether the request completed
// (never waiting), reports the names it delivered as "folder/name" and starts the next request.
#include "vireo/platform/win32/win32_internal.h"
#include "vireo/platform/win32/win32_notify.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace {

// Large enough for a burst of saves between two frames; when the system has more to say than
// fits, it completes the request with nothing in it, which is reported as lost events.
const DWORD kBufferBytes = 64 * 1024;

const DWORD kFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                      FILE_NOTIFY_CHANGE_CREATION;

struct Folder
{
    std::string path; // as given, the prefix of every reported name
    HANDLE dir = INVALID_HANDLE_VALUE;
    DWORD volume = 0, indexHigh = 0, indexLow = 0; // the folder's identity, to spot other spellings
    OVERLAPPED ov{};
    bool pending = false;
    std::vector<DWORD> buf = std::vector<DWORD>(kBufferBytes / sizeof(DWORD)); // DWORD-aligned records

    ~Folder()
    {
        if (pending) {
            // The system writes into buf until the request is over: end it before buf goes.
            CancelIo(dir);
            DWORD n = 0;
            GetOverlappedResult(dir, &ov, &n, TRUE);
        }
        if (dir != INVALID_HANDLE_VALUE)
            CloseHandle(dir);
        if (ov.hEvent)
            CloseHandle(ov.hEvent);
    }

    bool Start()
    {
        ResetEvent(ov.hEvent);
        pending = ReadDirectoryChangesW(dir, buf.data(), kBufferBytes, FALSE, kFilter, nullptr, &ov, nullptr) != 0;
        return pending;
    }
};

// A name from a change record (UTF-16, not terminated) in the code page of the program's
// narrow file calls, so that the reported path opens with them.
std::string Narrow(const WCHAR *name, int chars)
{
    if (chars <= 0)
        return "";
    int n = WideCharToMultiByte(CP_ACP, 0, name, chars, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return "";
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, name, chars, &out[0], n, nullptr, nullptr);
    return out;
}

bool IsFolder(const std::string &path)
{
    DWORD attrs = GetFileAttributesA(path.c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// Reports the names of a completed request's records as "folder/name".
void Report(const Folder &f, DWORD bytes, void (*changed)(const char *, void *), void *user)
{
    static_assert(sizeof(WCHAR) == sizeof(uint16_t), "UTF-16 names");
    win32::ForEachChangeRecord((const unsigned char *)f.buf.data(), bytes,
                               [&](uint32_t, const uint16_t *name, size_t chars) {
                                   std::string narrow = Narrow((const WCHAR *)name, (int)chars);
                                   if (narrow.empty())
                                       return;
                                   std::string path = f.path;
                                   if (path.back() != '/' && path.back() != '\\')
                                       path += '/';
                                   path += narrow;
                                   // Sub-folders themselves are not files of the folder (a removed
                                   // one can't be told from a file any more and is reported).
                                   if (!IsFolder(path))
                                       changed(path.c_str(), user);
                               });
}

} // namespace

struct FolderWatch
{
    std::vector<std::unique_ptr<Folder>> folders;
};

FolderWatch *OpenFolderWatch()
{
    return new FolderWatch;
}

void CloseFolderWatch(FolderWatch *watch)
{
    delete watch;
}

bool AddWatchedFolder(FolderWatch *watch, const char *folder)
{
    if (!watch || !folder || !folder[0] || !IsFolder(folder))
        return false;
    std::unique_ptr<Folder> f(new Folder);
    f->path = folder;
    f->dir = CreateFileA(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (f->dir == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(f->dir, &info)) {
        f->volume = info.dwVolumeSerialNumber;
        f->indexHigh = info.nFileIndexHigh;
        f->indexLow = info.nFileIndexLow;
        // The same folder under another spelling: already watched, the first spelling is kept.
        for (const auto &g : watch->folders)
            if (g->volume == f->volume && g->indexHigh == f->indexHigh && g->indexLow == f->indexLow)
                return true;
    }
    f->ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!f->ov.hEvent || !f->Start())
        return false;
    watch->folders.push_back(std::move(f));
    return true;
}

void PollFolderWatch(FolderWatch *watch, void (*changed)(const char *path, void *user), void *user)
{
    if (!watch || !changed)
        return;
    for (size_t i = 0; i < watch->folders.size();) {
        Folder &f = *watch->folders[i];
        bool gone = false;
        // A request may complete again at once when changes are queued; a bounded number of
        // rounds keeps a folder that never quietens from holding up the caller.
        for (int round = 0; round < 16 && f.pending; round++) {
            // The request's event, looked at without waiting: a completion that the system has
            // queued for this thread (one more request was just started with changes already
            // waiting) is delivered here, so changes made together are reported together.
            if (WaitForSingleObject(f.ov.hEvent, 0) != WAIT_OBJECT_0)
                break;
            DWORD bytes = 0;
            if (GetOverlappedResult(f.dir, &f.ov, &bytes, FALSE)) {
                f.pending = false;
                if (bytes == 0)
                    changed("", user); // the system's queue overflowed: names were lost
                else
                    Report(f, bytes, changed, user);
            } else {
                DWORD err = GetLastError();
                if (err == ERROR_IO_INCOMPLETE)
                    break;
                f.pending = false;
                if (err == ERROR_NOTIFY_ENUM_DIR) {
                    changed("", user);
                } else {
                    gone = true; // the folder was removed or can't be read any more
                    break;
                }
            }
            if (!f.Start())
                gone = true;
        }
        if (gone)
            watch->folders.erase(watch->folders.begin() + (long)i);
        else
            i++;
    }
}

} // namespace plat
