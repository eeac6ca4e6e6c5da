#include "vireo/infoindex.h"

#include "vireo/info.h"
#include "vireo/qmem.h"

#include <cstring>

namespace {

const size_t FIRST_SIZE = 64;

// Up to eight bytes of text as a number.
uint64_t Load(const char *text, size_t n)
{
    uint64_t v = 0;
    memcpy(&v, text, n < 8 ? n : 8);
    return v;
}

// The slot hash of a name in a group: every byte of the name, eight at a time, and the group's
// address. Names that differ anywhere get different hashes, so numbered keys
// ("material_00001_texture", "material_00002_texture") do not pile up in one probe run.
uint32_t HashOf(const QInfoNode *group, const char *name, size_t len)
{
    uint64_t h = (uint64_t)len * 0x165667B19E3779F9ull;
    for (size_t i = 0; i < len; i += 8) {
        h = (h ^ Load(name + i, len - i)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    h ^= (uint64_t)(uintptr_t)group * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 29;
    return (uint32_t)h;
}

bool Matches(const QInfoIndex::Slot &s, uint32_t hash, const QInfoNode *group, const char *name, size_t len)
{
    return s.hash == hash && s.len == len && s.node->parent == group && memcmp(s.node->name, name, len) == 0;
}

} // namespace

QInfoIndex::~QInfoIndex()
{
    Clear();
}

void QInfoIndex::Clear()
{
    QFree(slots);
    slots = nullptr;
    size = used = 0;
    broken = false;
    waitingCount = 0;
}

bool QInfoIndex::Grow()
{
    size_t newSize = size ? size * 2 : FIRST_SIZE;
    Slot *fresh = (Slot *)QCalloc(newSize * sizeof(Slot));
    if (!fresh)
        return false;
    for (size_t i = 0; i < size; i++) {
        if (!slots[i].node)
            continue;
        size_t at = slots[i].hash & (newSize - 1);
        while (fresh[at].node)
            at = (at + 1) & (newSize - 1);
        fresh[at] = slots[i];
    }
    QFree(slots);
    slots = fresh;
    size = newSize;
    return true;
}

void QInfoIndex::Add(QInfoNode *n)
{
    if (broken)
        return;
    if (!slots) {
        if (waitingCount < SMALL_TREE) {
            waiting[waitingCount++] = n;
            return;
        }
        // The tree outgrew walking: the entries so far go in first, in their order.
        for (int i = 0; i < waitingCount && !broken; i++)
            Insert(waiting[i]);
        waitingCount = 0;
    }
    Insert(n);
}

void QInfoIndex::Insert(QInfoNode *n)
{
    if (broken)
        return;
    if ((used + 1) * 2 > size && !Grow()) {
        // Without room the index would miss entries: drop it for good.
        QFree(slots);
        slots = nullptr;
        size = used = 0;
        broken = true;
        return;
    }
    size_t len = strlen(n->name);
    uint32_t h = HashOf(n->parent, n->name, len);
    size_t at = h & (size - 1);
    for (; slots[at].node; at = (at + 1) & (size - 1))
        if (Matches(slots[at], h, n->parent, n->name, len))
            return; // an earlier entry of this name stays the one found
    slots[at].node = n;
    slots[at].hash = h;
    slots[at].len = (uint32_t)len;
    used++;
}

QInfoNode *QInfoIndex::Find(const QInfoNode *group, const char *name, size_t len) const
{
    if (!size)
        return nullptr;
    uint32_t h = HashOf(group, name, len);
    for (size_t at = h & (size - 1); slots[at].node; at = (at + 1) & (size - 1))
        if (Matches(slots[at], h, group, name, len))
            return slots[at].node;
    return nullptr;
}
