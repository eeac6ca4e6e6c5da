// The records of a directory-change buffer as the system fills it: each record is the byte
// offset of the next one (0 for the last), the action, the name's length in bytes, then the name
// in UTF-16 without a terminator. Kept free of system headers so that it is checked anywhere.
#ifndef VIREO_PLATFORM_WIN32_NOTIFY_H
#define VIREO_PLATFORM_WIN32_NOTIFY_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace plat {
namespace win32 {

// Calls visit(action, name, chars) for each whole record within the first bytes of buf, in
// order. Every field is copied out before use, so records need no alignment (the system aligns
// them to four bytes; not every implementation does). A record that runs past the end, or whose
// next offset would not move past its own name, ends the walk.
template <class Visit> void ForEachChangeRecord(const unsigned char *buf, size_t bytes, Visit &&visit)
{
    const size_t head = 12;
    std::vector<uint16_t> name;
    for (size_t at = 0; buf && at <= bytes && bytes - at >= head;) {
        uint32_t next, action, nameBytes;
        memcpy(&next, buf + at, 4);
        memcpy(&action, buf + at + 4, 4);
        memcpy(&nameBytes, buf + at + 8, 4);
        if (nameBytes > bytes - at - head)
            return;
        name.resize(nameBytes / 2);
        if (!name.empty())
            memcpy(name.data(), buf + at + head, name.size() * 2);
        visit(action, name.data(), name.size());
        if (next < head + nameBytes)
            return;
        at += next;
    }
}

} // namespace win32
} // namespace plat

#endif
