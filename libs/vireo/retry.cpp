// The retry queue of files reloaded after a change on disk.
#include "vireo/retry.h"

#include "vireo/log.h"

QRetryQueue::QRetryQueue(uint32_t window, uint32_t interval) : windowMs(window), intervalMs(interval) {}

void QRetryQueue::Changed(const std::string &path, uint32_t nowMs)
{
    for (Entry &e : pending)
        if (e.path == path)
        {
            e.changedMs = nowMs;
            e.nextMs = nowMs;
            return;
        }
    pending.push_back({path, nowMs, nowMs});
}

bool QRetryQueue::IsPending(const std::string &path) const
{
    for (const Entry &e : pending)
        if (e.path == path)
            return true;
    return false;
}

int QRetryQueue::Run(uint32_t nowMs, const std::function<bool(const std::string &)> &load)
{
    int loaded = 0;
    // Times are compared as differences so the clock may wrap.
    auto reached = [](uint32_t now, uint32_t when) { return (int32_t)(now - when) >= 0; };
    for (size_t i = 0; i < pending.size();)
    {
        Entry e = pending[i];
        if (!reached(nowMs, e.nextMs))
        {
            i++;
            continue;
        }
        const bool last = reached(nowMs, e.changedMs + windowMs);
        QLogHold hold;
        const bool ok = load(e.path);
        if (ok || last)
            hold.Release();
        // The loader may have reported a new change of the same file meanwhile; find it again.
        size_t at = i;
        while (at < pending.size() && pending[at].path != e.path)
            at++;
        if (at == pending.size())
            continue;
        if (pending[at].changedMs != e.changedMs)
        {
            i++;
            continue;
        }
        if (ok || last)
        {
            pending.erase(pending.begin() + (long)at);
            loaded += ok;
            continue;
        }
        pending[at].nextMs = nowMs + intervalMs;
        i++;
    }
    return loaded;
}
