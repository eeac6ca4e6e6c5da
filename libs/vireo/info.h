// The info tree (the text format of every settings file), the integer expression evaluator its
// integer getter uses, and the small path and timing helpers the rest of the library uses.
#ifndef VIREO_INFO_H
#define VIREO_INFO_H

#include "vireo/infoindex.h"
#include "vireo/object.h"
#include "vireo/qstring.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Kinds of info-tree entries.
enum
{
    INFO_COMMENT = 0,
    INFO_VALUE = 1,
    INFO_GROUP = 2,
};

// Limits of the reader and the getters.
const int INFO_MAX_TOKEN = 255;        // characters of a name, value, comment or reference read
const int INFO_MAX_LEVELS = 10;        // levels of entries in a read file, the top level included
const int INFO_MAX_VALUE = 1023;       // characters a getter delivers
const int INFO_MAX_FLOATS_VALUE = 255; // characters GetFloats splits
const int INFO_MAX_PATH_PARTS = 10;    // components of a path built for an entry

// An offset that was not read (see QInfoNode).
const size_t INFO_NO_OFFSET = (size_t)-1;

// Bit of QInfo's flags: the tree was changed since it was read or written.
const uint32_t INFO_MODIFIED = 1;

// One entry of a tree: a comment (named ";"), a named value, or a group of entries.
struct QInfoNode
{
    int32_t kind;        // INFO_COMMENT, INFO_VALUE or INFO_GROUP
    char *value;         // owned; none for an entry without a value
    char *name;          // in the entry's own block; never changes
    QInfoNode *next;     // the following entry of the same group
    QInfoNode *child;    // the group's first own entry
    QInfoNode *ref;      // a group whose entries this group also offers; not owned
    QInfoNode *parent;   // the group holding this entry; none for the top-level group

    // Where the entry stands in the text it was read from, so that the text can be patched in
    // place. line is the 1-based line of its name, 0 for an entry that was not read (made by
    // SetString). Byte offsets into the text, end exclusive; INFO_NO_OFFSET where there is none:
    // the name (a comment's ';'), the value as stored (from right after '=' to the line end, a
    // CR before the line end excluded), and a group's first "{" and the "}" that closed it.
    int32_t line;
    size_t nameStart, nameEnd;
    size_t valueStart, valueEnd;
    size_t openBrace, closeBrace;
};

// The configuration store: a tree of entries read from a text file at construction and written
// back in the same format. Entries are addressed by dotted paths ("view.fov").
class QInfo : public QObject
{
public:
    // Copies the name, creates the top-level group "root" and reads the file. Usable whether
    // or not the file could be read.
    explicit QInfo(const char *fileName);
    // An empty tree with no file, to be filled by ReadMemory or SetString; it is never written
    // on destruction.
    QInfo();
    // Writes the tree to its own file first when it was modified (when it has one).
    ~QInfo() override;
    const char *ClassName() const override { return "info"; }

    // Parses the file into the tree (run by the constructor only). False when it did not open.
    bool Read();
    // Parses text (size bytes, any content, no terminator needed) into the tree, appending to
    // what it holds; the entries' offsets refer to this text. Read uses it on the file's bytes.
    void ReadMemory(const char *text, size_t size);
    // With no path: writes to the tree's own file, only when modified; a tree made without a file
    // is kept in memory only (nothing is written, true). With a path: writes there. Saved through
    // QSaveFile: a regular file is replaced atomically (on failure the old file is kept); links
    // are followed; FIFOs, devices and hard-linked files are written in place.
    bool Write(const char *path = nullptr);
    // The text Write would write, appended to out; the tree stays marked as it was.
    void WriteMemory(std::string &out) const;

    // The entry at path; the top-level group for an empty or missing path; none when absent.
    // Lookups remember the group of the last path found (the getters are mostly called for
    // entries of one group in a row), so a tree is for one thread at a time.
    QInfoNode *FindNode(const char *path) const;
    bool PathExists(const char *path) const;

    // Found (an entry with a value): out gets the value, true. Otherwise out gets def (or the
    // empty text) and the result is false.
    bool GetString(const char *path, QString &out, const char *def = nullptr) const;
    // The value evaluated as an integer expression; def when not found.
    int32_t GetInt(const char *path, int32_t def = 0) const;
    // The value converted as by atof; def when not found.
    float GetFloat(const char *path, float def = 0.0f) const;
    // Splits the value at blanks and commas into n floats (missing ones 0.0). False and the
    // array untouched when not found.
    bool GetFloats(const char *path, int n, float *out) const;
    // Sets the value at path, creating missing groups and the final entry. Refuses a text with
    // a line end (it could not be read back). Marks the tree modified.
    bool SetString(const char *path, const char *text);

    bool IsModified() const { return (flags & INFO_MODIFIED) != 0; }
    const char *GetFileName() const { return fileName ? fileName : ""; }
    QInfoNode *GetRoot() const { return root; }

    // The dotted path of an entry (at most INFO_MAX_PATH_PARTS names, outermost first).
    static void BuildPath(const QInfoNode *node, QString &out);

private:
    char *fileName;
    QInfoNode *root;
    uint32_t flags;
    QInfoIndex index; // every entry of the tree by group and name
    uint64_t changes = 0; // counts changes that can alter what a path leads to
    // The group the text before the last path component led to, while changes stays the same.
    mutable std::string lastPrefix;
    mutable QInfoNode *lastGroup = nullptr;
    mutable uint64_t lastChanges = 0;

    const QInfoNode *FindValue(const char *path) const;
    // The first own entry of group with the name, then along its chain of references.
    QInfoNode *FindOwn(const QInfoNode *group, const char *comp, size_t len) const;
    QInfoNode *FindThrough(const QInfoNode *group, const char *comp, size_t len) const;
    // The entry at the dotted path of len characters (no terminator needed), from the top.
    QInfoNode *Resolve(const char *path, size_t len) const;
    // The group the first len characters of path lead to, or none.
    QInfoNode *GroupOf(const char *path, size_t len) const;
    // Links n as the last entry of group and records it in the index.
    void Append(QInfoNode *group, QInfoNode *n);
};

// Walks the entries of one group (or from one value entry on) without descending or following
// references; comments are skipped.
class QInfoIterator
{
public:
    QInfoIterator(const QInfo *info, const char *path);
    // Fills path with the next entry's dotted path; false at the end.
    bool Next(QString &path);

private:
    const QInfoNode *node;
};

// Evaluates a text as a 32-bit integer expression ('640*2', '$1F', '#1010', '(1+2)*3').
// Defined on any text; arithmetic wraps in 32 bits.
int32_t QEvalInt(const char *text);
// The same value; problem gets why the text is not one whole expression that says its value
// exactly (a character that is part of none, a missing operand or digit, a number past 32 bits,
// a leading-0 octal number such as "010", a division by zero), or none when it is.
int32_t QEvalInt(const char *text, const char **problem);

// Sleeps n hundredths of a second.
void QSleep(int n);
// True when the path (through QTranslatePath) opens for binary reading.
bool QFileExists(const char *path);
// The hook every file name passes through before it is opened; unchanged on this platform.
const char *QTranslatePath(const char *path);
// The text after the last '/' or '\\' (the whole text without either); null for null.
const char *QFileNamePart(const char *path);
// The text from the last '.' on, the dot included; null when there is none. An empty text gives
// itself.
const char *QFileExtension(const char *name);

#endif
