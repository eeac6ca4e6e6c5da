// The name index of an info tree: finds the first own entry of a group with a given name without
// walking the group. One open-addressing table over (group, name) pairs serves the whole tree; it
// is kept up to date as entries are appended, so lookups in large groups cost the same as in
// small ones.
#ifndef VIREO_INFOINDEX_H
#define VIREO_INFOINDEX_H

#include <cstddef>
#include <cstdint>

struct QInfoNode;

class QInfoIndex
{
public:
    QInfoIndex() = default;
    ~QInfoIndex();
    QInfoIndex(const QInfoIndex &) = delete;
    QInfoIndex &operator=(const QInfoIndex &) = delete;

    // Records an entry just appended to its group (parent set), unless the group already has an
    // entry of that name: the first one of a name is the one found.
    void Add(QInfoNode *n);
    // The first own entry of group named by the len characters at name, or none. Only valid when
    // Usable(): after a failed allocation the index gives up and callers walk the group instead.
    QInfoNode *Find(const QInfoNode *group, const char *name, size_t len) const;
    bool Usable() const { return !broken; }
    // Equal texts of len characters (both at least that long), compared a word at a time.
    static bool SameText(const char *a, const char *b, size_t len);
    // Forgets every entry (the tree is being destroyed).
    void Clear();

    // One recorded entry (node none: the slot is free).
    struct Slot
    {
        QInfoNode *node;
        uint32_t hash;
        uint32_t len; // of the name
    };

private:
    Slot *slots = nullptr;
    size_t size = 0; // slots, a power of two (or 0)
    size_t used = 0;
    bool broken = false;

    bool Grow();
};

#endif
