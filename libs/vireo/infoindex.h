// The name index of an info tree: finds the first own entry of a group with a given name without
// walking the group. One open-addressing table over (group, name) pairs serves the whole tree; it
// is kept up to date as entries are appended, so lookups in large groups cost the same as in
// small ones. A tree of a few entries gets no table: walking its groups costs less than making
// one.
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
    // Usable(): for a small tree, or after a failed allocation, callers walk the group instead.
    QInfoNode *Find(const QInfoNode *group, const char *name, size_t len) const;
    bool Usable() const { return slots != nullptr; }
    // Forgets every entry (the tree is being destroyed).
    void Clear();

    // One recorded entry (node none: the slot is free).
    struct Slot
    {
        QInfoNode *node;
        uint32_t hash;
        uint32_t len; // of the name
    };

    // Entries a tree has before it gets a table.
    static const int SMALL_TREE = 32;

private:
    Slot *slots = nullptr;
    size_t size = 0; // slots, a power of two (or 0)
    size_t used = 0;
    bool broken = false;
    QInfoNode *waiting[SMALL_TREE]; // the entries of a tree without a table, in order
    int waitingCount = 0;

    bool Grow();
    void Insert(QInfoNode *n);
};

#endif
