// Reloading files that changed on disk, with retries: a file caught half-written (too short, or
// failing to parse) is tried again until a while after its last change, and only then does its
// warning show. The loader keeps its last good state whenever a try fails.
#ifndef VIREO_RETRY_H
#define VIREO_RETRY_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QRetryQueue
{
public:
    // A failing file is retried every intervalMs until windowMs after its last change.
    explicit QRetryQueue(uint32_t windowMs = 1000, uint32_t intervalMs = 50);

    // The file changed at nowMs: it is tried at the next Run, and its window starts again.
    void Changed(const std::string &path, uint32_t nowMs);
    bool IsPending() const { return !pending.empty(); }
    bool IsPending(const std::string &path) const;

    // Tries every file that is due with load(path), which answers whether it loaded. The
    // messages of a failing try are dropped while the file's window lasts; those of a success and
    // of the last try (at or after the window's end) show, and the file leaves the queue.
    // Returns the number of files that loaded.
    int Run(uint32_t nowMs, const std::function<bool(const std::string &)> &load);

private:
    struct Entry
    {
        std::string path;
        uint32_t changedMs;
        uint32_t nextMs;
    };
    uint32_t windowMs, intervalMs;
    std::vector<Entry> pending;
};

#endif
