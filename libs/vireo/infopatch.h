// Edits of an info-tree text that keep every byte they do not touch: values changed where they
// stand, entries and groups added after the last entry of their group (indented like it),
// entries renamed or removed. Works on the text and the tree QInfo::ReadMemory read from it
// (the entries' offsets); the edits are collected and applied together.
#ifndef VIREO_INFOPATCH_H
#define VIREO_INFOPATCH_H

#include "vireo/info.h"

#include <string>
#include <utility>
#include <vector>

class QInfoPatch
{
public:
    // text is the exact text tree was read from (ReadMemory on an empty tree).
    QInfoPatch(const std::string &text) : text(text) {}

    // Each edit answers false (and records nothing) when the entry was not read from the text
    // or the new text could not be read back as meant (a line end in a name or value).

    // Replaces the value of an entry, keeping the blanks around it; an entry without a value
    // gets "=value" after its name.
    bool SetValue(const QInfoNode *entry, const char *value);
    // Adds "name=value" as the last entry of a group read with its braces, on its own line,
    // indented like the group's last entry.
    bool AddValue(const QInfoNode *group, const char *name, const char *value);
    // Adds a group with the given values after the last entry of group, braces laid out like
    // a neighbouring group's.
    bool AddGroup(const QInfoNode *group, const char *name, const std::vector<std::pair<std::string, std::string>> &values);
    // Gives an entry another name.
    bool Rename(const QInfoNode *entry, const char *name);
    // Removes an entry (a group with everything in it), with its line when nothing else is on it.
    bool Remove(const QInfoNode *entry);

    // The text with every edit applied; false when two edits touch the same bytes (the text is
    // then left as it was).
    bool Apply(std::string &out) const;
    bool Empty() const { return edits.empty(); }

private:
    struct Edit
    {
        size_t start, end; // bytes replaced
        std::string with;
        size_t order;
    };
    const std::string &text;
    std::vector<Edit> edits;

    void Add(size_t start, size_t end, std::string with);
    std::string LineEnd() const;
    // The blanks from the start of the line holding offset to offset, or false when something
    // else stands before it on that line.
    bool IndentOf(size_t offset, std::string &indent) const;
    size_t LineStart(size_t offset) const;
    // Where entries are added to the group and how the added lines begin and end.
    bool InsertPoint(const QInfoNode *group, size_t &at, std::string &indent, std::string &before, std::string &after) const;
    std::string Unit(const std::string &indent) const;
};

#endif
