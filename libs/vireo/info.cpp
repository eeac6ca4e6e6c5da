#include "vireo/info.h"

#include "vireo/file.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"
#include "vireo/qmem.h"
#include "vireo/savefile.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <locale.h>
#include <string>

namespace {

// A reference chain longer than this is taken to end (the reader cannot make cycles; this keeps
// a damaged tree from looping).
const int MAX_REF_CHAIN = 64;
// Bound of a dotted path built for an entry: ten names of the reader's longest plus the dots.
const size_t MAX_BUILT_PATH = INFO_MAX_PATH_PARTS * (INFO_MAX_TOKEN + 1);

// A node and its name are one block: the name never changes, the value may.
QInfoNode *NewNode(int kind, const char *name, const char *value)
{
    if (!name)
        name = "";
    size_t nameLen = strlen(name);
    QInfoNode *n = (QInfoNode *)QMalloc(sizeof(QInfoNode) + nameLen + 1);
    if (!n)
        return nullptr;
    memset(n, 0, sizeof *n);
    n->kind = kind;
    n->nameStart = n->nameEnd = INFO_NO_OFFSET;
    n->valueStart = n->valueEnd = INFO_NO_OFFSET;
    n->openBrace = n->closeBrace = INFO_NO_OFFSET;
    n->name = (char *)(n + 1);
    memcpy(n->name, name, nameLen + 1);
    n->value = value ? QStrDup(value) : nullptr;
    if (value && !n->value) {
        QFree(n);
        return nullptr;
    }
    return n;
}

void FreeNode(QInfoNode *n)
{
    QFree(n->value);
    QFree(n);
}

// Destroys a node and everything below it. Iterative: a read file can nest groups without bound
// (beyond the tenth level each "{" replaces the innermost group instead of going deeper).
void DestroyTree(QInfoNode *top)
{
    if (!top)
        return;
    QInfoNode *n = top;
    for (;;) {
        if (n->child) {
            n = n->child; // descend first; a node is freed once its children are gone
            continue;
        }
        if (n == top) {
            FreeNode(n);
            return;
        }
        QInfoNode *parent = n->parent;
        parent->child = n->next;
        FreeNode(n);
        n = parent;
    }
}

// Compares a name with a path component given by start and length.
bool NameIs(const char *name, const char *comp, size_t len)
{
    return strncmp(name, comp, len) == 0 && name[len] == 0;
}

// Steps through the components of a dotted path without copying it. Empty components (".."
// or a leading or trailing ".") are skipped.
struct PathParts
{
    const char *p, *end;
    explicit PathParts(const char *path) : p(path ? path : ""), end(p + strlen(p)) {}
    PathParts(const char *path, size_t len) : p(path), end(path + len) {}
    // The next component: its start and length; false at the end.
    bool Next(const char *&start, size_t &len)
    {
        while (p < end && *p == '.')
            p++;
        if (p == end)
            return false;
        start = p;
        const char *dot = (const char *)memchr(p, '.', (size_t)(end - p));
        p = dot ? dot : end;
        len = (size_t)(p - start);
        return true;
    }
    bool More() const
    {
        for (const char *q = p; q < end; q++)
            if (*q != '.')
                return true;
        return false;
    }
};

// The value as a getter sees it: the text itself when it has at most max characters, otherwise
// its first max characters copied into spare.
const char *Cut(const char *text, size_t max, std::string &spare)
{
    size_t n = strnlen(text, max + 1);
    if (n <= max)
        return text;
    spare.assign(text, max);
    return spare.c_str();
}

// Number conversion as by atof, but always with '.' as the decimal point whatever locale the
// process has been switched to (the toolkit may change it).
float ToFloat(const char *text)
{
    return (float)plat::StrToDouble(text);
}

// ---- Reading ----

// Characters skipped before a token, and those that end a symbol.
struct CharTable
{
    bool is[256] = {};
    CharTable(std::initializer_list<char> chars)
    {
        for (char c : chars)
            is[(unsigned char)c] = true;
    }
    bool operator[](unsigned char c) const { return is[c]; }
};
const CharTable kBlank{' ', '\t', '\r', '\n'};
const CharTable kSymbolEnd{' ', '\r', '\n', '=', '~'};

// The byte source of the reader: the text in memory, one byte at a time, with push-back. It
// counts lines and knows the offset of every byte it hands out.
class Reader
{
public:
    Reader(const char *text, size_t size) : text(text), size(size), pos(0), line(1) {}

    enum
    {
        END = -1,
        SYMBOL = -2,
    };

    // Reads a token: a single-character token (its code), a symbol (SYMBOL, text in buf) or
    // END when the end of the text came while reading. start, end and startLine tell where the
    // token's stored characters stand.
    int Token(char *buf)
    {
        while (pos < size && kBlank[(unsigned char)text[pos]]) {
            if (text[pos] == '\n')
                line++;
            pos++;
        }
        if (pos >= size)
            return END;
        int c = (unsigned char)text[pos++];
        start = pos - 1;
        end = pos;
        startLine = line;
        if (c == ';' || c == '=' || c == '{' || c == '}' || c == '~')
            return c;
        // A symbol ends before a blank (which is consumed, a tab excepted: it belongs to the
        // name), before '=' or '~' (left for the next token), or after INFO_MAX_TOKEN characters.
        size_t q = pos;
        const size_t full = start + INFO_MAX_TOKEN;
        for (;; q++) {
            if (q >= full) {
                pos = q;
                break;
            }
            if (q >= size) {
                pos = size;
                return END; // a symbol running into the end of the text is not stored
            }
            unsigned char d = (unsigned char)text[q];
            if (!kSymbolEnd[d])
                continue;
            pos = d == '=' || d == '~' ? q : q + 1;
            if (d == '\n')
                line++;
            break;
        }
        size_t n = q - start;
        memcpy(buf, text + start, n);
        buf[n] = 0;
        end = q;
        return SYMBOL;
    }

    // The rest of the line, verbatim, at most INFO_MAX_TOKEN characters; a CR before the line
    // end belongs to the line end. start and end tell where the stored characters stand.
    void RestOfLine(char *buf)
    {
        start = pos;
        size_t avail = size - pos;
        size_t scan = avail < (size_t)INFO_MAX_TOKEN + 1 ? avail : (size_t)INFO_MAX_TOKEN + 1;
        const char *nl = (const char *)memchr(text + pos, '\n', scan);
        size_t stored, consumed;
        if (nl && (size_t)(nl - text) > pos && nl[-1] == '\r') {
            stored = (size_t)(nl - text) - 1 - pos; // "\r\n": neither is stored
            consumed = stored + 2;
        } else if (nl && (size_t)(nl - text) - pos < (size_t)INFO_MAX_TOKEN) {
            stored = (size_t)(nl - text) - pos;
            consumed = stored + 1;
        } else {
            // No line end within reach: the line is cut (or the text ends).
            stored = avail < (size_t)INFO_MAX_TOKEN ? avail : (size_t)INFO_MAX_TOKEN;
            consumed = stored;
        }
        memcpy(buf, text + pos, stored);
        buf[stored] = 0;
        if (consumed > stored)
            line++;
        pos += consumed;
        end = start + stored;
    }

    size_t start = 0, end = 0;
    int32_t startLine = 0;

private:
    const char *text;
    size_t size;
    size_t pos;
    int32_t line;
};

// ---- Writing ----

// Indentation stops growing past this level. Only a damaged file nests deeper than the reader's
// ten levels, and there an indent growing with the depth would make the written file grow with
// the square of the read one; the reader ignores blanks, so the tree reads back the same.
const int MAX_INDENT_LEVEL = 32;

void Indent(std::string &out, int level)
{
    if (level > MAX_INDENT_LEVEL)
        level = MAX_INDENT_LEVEL;
    out.append(2 * (size_t)level, ' ');
}

// Appends one line: the indent, then the parts.
void Line(std::string &out, int level, std::initializer_list<const char *> parts)
{
    Indent(out, level);
    for (const char *p : parts)
        out += p;
    out += '\n';
}

// The text of the entries of the top-level group. Iterative, for the same reason as
// DestroyTree. The whole text is made before anything is written, so a save never stops half
// way for a reason of the tree's.
void WriteTree(std::string &out, const QInfoNode *root)
{
    QString refPath;
    const QInfoNode *group = root;
    const QInfoNode *n = root->child;
    int level = 0;
    for (;;) {
        if (n) {
            const char *value = n->value ? n->value : "";
            if (n->kind == INFO_COMMENT) {
                Line(out, level, {";", value});
            } else if (n->kind == INFO_VALUE) {
                Line(out, level, {n->name, "=", value});
            } else {
                // A group named "root" is written without header and braces.
                if (strcmp(n->name, "root") != 0) {
                    if (n->ref) {
                        QInfo::BuildPath(n->ref, refPath);
                        if (n->value)
                            Line(out, level, {n->name, "~", refPath.GetText(), "=", n->value});
                        else
                            Line(out, level, {n->name, "~", refPath.GetText()});
                    } else if (n->value) {
                        Line(out, level, {n->name, "=", n->value});
                    } else {
                        Line(out, level, {n->name});
                    }
                    Line(out, level, {"{"});
                }
                group = n;
                n = n->child;
                level++;
                continue;
            }
            n = n->next;
            continue;
        }
        if (group == root)
            return;
        level--;
        if (strcmp(group->name, "root") != 0)
            Line(out, level, {"}"});
        n = group->next;
        group = group->parent;
    }
}

} // namespace

// ---- QInfo ----

void QInfo::Append(QInfoNode *group, QInfoNode *n)
{
    n->parent = group;
    QInfoNode **link = &group->child;
    while (*link)
        link = &(*link)->next;
    *link = n;
    index.Add(n);
    changes++;
}

QInfoNode *QInfo::FindOwn(const QInfoNode *group, const char *comp, size_t len) const
{
    if (index.Usable())
        return index.Find(group, comp, len);
    for (QInfoNode *n = group->child; n; n = n->next)
        if (NameIs(n->name, comp, len))
            return n;
    return nullptr;
}

// The first entry with the name among the group's own entries, then those of its reference,
// and so on along the chain of references.
QInfoNode *QInfo::FindThrough(const QInfoNode *group, const char *comp, size_t len) const
{
    for (int hops = 0; group && hops <= MAX_REF_CHAIN; hops++, group = group->ref)
        if (QInfoNode *n = FindOwn(group, comp, len))
            return n;
    return nullptr;
}

QInfo::QInfo(const char *name) : fileName(QStrDup(name ? name : "")), root(NewNode(INFO_GROUP, "root", nullptr)), flags(0)
{
    Read();
}

QInfo::QInfo() : fileName(QStrDup("")), root(NewNode(INFO_GROUP, "root", nullptr)), flags(0) {}

QInfo::~QInfo()
{
    if (IsModified() && *GetFileName())
        Write();
    index.Clear();
    DestroyTree(root);
    root = nullptr;
    QFree(fileName);
}

bool QInfo::Read()
{
    if (!root)
        return false;
    QFile file(GetFileName(), READ);
    if (!file.IsOpen()) {
        QWarn("QInfo: can't open '%s'\n", GetFileName());
        return false;
    }
    std::string text;
    char chunk[65536];
    for (int32_t got; (got = file.Read(chunk, (int32_t)sizeof chunk)) > 0;)
        text.append(chunk, (size_t)got);
    ReadMemory(text.data(), text.size());
    return true;
}

void QInfo::ReadMemory(const char *text, size_t size)
{
    if (!root || (!text && size))
        return;
    Reader in(text, size);
    QInfoNode *stack[INFO_MAX_LEVELS];
    int depth = 0;
    // Said once per text: a runaway nesting would otherwise log one line per extra level.
    bool saidTooDeep = false;
    stack[0] = root;
    QInfoNode *tail[INFO_MAX_LEVELS]; // last entry of each open group, for appending
    tail[0] = nullptr;
    for (QInfoNode *c = root->child; c; c = c->next)
        tail[0] = c;
    QInfoNode *current = nullptr;
    char buf[INFO_MAX_TOKEN + 1];

    auto append = [&](QInfoNode *n) {
        n->parent = stack[depth];
        if (tail[depth])
            tail[depth]->next = n;
        else
            stack[depth]->child = n;
        tail[depth] = n;
        current = n;
        index.Add(n);
        changes++;
    };
    auto open = [&](int at, QInfoNode *group) {
        stack[at] = group;
        tail[at] = nullptr;
        for (QInfoNode *c = group->child; c; c = c->next)
            tail[at] = c;
    };
    auto made = [&](QInfoNode *n) {
        n->line = in.startLine;
        n->nameStart = in.start;
        n->nameEnd = in.end;
        append(n);
    };

    for (;;) {
        int tok = in.Token(buf);
        if (tok == Reader::END)
            break;
        switch (tok) {
        case ';': {
            size_t at = in.start;
            int32_t line = in.startLine;
            in.RestOfLine(buf);
            if (QInfoNode *n = NewNode(INFO_COMMENT, ";", buf)) {
                n->line = line;
                n->nameStart = at;
                n->nameEnd = at + 1;
                n->valueStart = in.start;
                n->valueEnd = in.end;
                append(n);
            }
            break;
        }
        case '=':
            if (!current) {
                QWarn("QInfo: assign without symbol\n");
                break;
            }
            in.RestOfLine(buf);
            if (char *v = QStrDup(buf)) {
                QFree(current->value);
                current->value = v;
                current->valueStart = in.start;
                current->valueEnd = in.end;
            }
            break;
        case '{':
            if (!current) {
                QWarn("QInfo: { without groupname");
                break;
            }
            if (current->openBrace == INFO_NO_OFFSET)
                current->openBrace = in.start;
            if (depth < INFO_MAX_LEVELS - 1) {
                open(++depth, current);
            } else {
                if (!saidTooDeep)
                    QWarn("QInfo: '%s' nests too deep (max %d levels)", GetFileName(), INFO_MAX_LEVELS);
                saidTooDeep = true;
                open(depth, current);
            }
            current->kind = INFO_GROUP;
            changes++;
            break;
        case '}':
            if (depth > 0) {
                stack[depth]->closeBrace = in.start;
                depth--;
                // The level returned to may have grown meanwhile: a group opened twice in a row
                // ("a { {") takes entries at both levels. Catch its tail up, so that the next
                // entry is appended after them instead of replacing them.
                QInfoNode *t = tail[depth] ? tail[depth] : stack[depth]->child;
                while (t && t->next)
                    t = t->next;
                tail[depth] = t;
            }
            break;
        case '~': {
            if (!current) {
                QWarn("QInfo: reference without symbol\n");
                break;
            }
            in.RestOfLine(buf);
            QInfoNode *target = FindNode(buf);
            if (!target)
                QWarn("QInfo: reference to unknown tree '%s'", buf);
            else if (!target->child)
                QWarn("QInfo: ref to tree '%s' without child", buf);
            else {
                current->ref = target;
                current->kind = INFO_GROUP;
                changes++;
            }
            break;
        }
        default:
            if (QInfoNode *n = NewNode(INFO_VALUE, buf, nullptr))
                made(n);
            break;
        }
    }
}

bool QInfo::Write(const char *path)
{
    if (!path) {
        // A tree made in memory has no file of its own: it is kept in memory only, as its
        // destructor keeps it.
        if (!IsModified() || !*GetFileName())
            return true;
        path = GetFileName();
    }
    if (!root)
        return false;

    // QSaveFile replaces a regular file atomically (a failed write leaves the old text) and
    // writes FIFOs, devices and files with several names in place.
    std::string text;
    WriteMemory(text);
    if (!QSaveFile(QTranslatePath(path), text.data(), text.size())) {
        QWarn("QInfo:Write(); file (%s) can't be written", path);
        return false;
    }
    flags &= ~INFO_MODIFIED;
    return true;
}

void QInfo::WriteMemory(std::string &out) const
{
    if (root)
        WriteTree(out, root);
}

QInfoNode *QInfo::Resolve(const char *path, size_t len) const
{
    PathParts parts(path, len);
    const char *comp;
    size_t compLen;
    QInfoNode *group = root;
    while (parts.Next(comp, compLen)) {
        QInfoNode *n = FindThrough(group, comp, compLen);
        if (!n)
            return nullptr;
        if (!parts.More())
            return n;
        if (n->kind != INFO_GROUP)
            return nullptr;
        group = n;
    }
    return group;
}

QInfoNode *QInfo::GroupOf(const char *path, size_t len) const
{
    if (lastGroup && lastChanges == changes && lastPrefix.size() == len &&
        memcmp(lastPrefix.data(), path, len) == 0)
        return lastGroup;
    QInfoNode *g = Resolve(path, len);
    if (!g || g->kind != INFO_GROUP)
        return nullptr;
    lastPrefix.assign(path, len);
    lastGroup = g;
    lastChanges = changes;
    return g;
}

QInfoNode *QInfo::FindNode(const char *path) const
{
    if (!path || !*path)
        return root;
    size_t len = strlen(path);
    const char *dot = path + len;
    while (dot > path && dot[-1] != '.')
        dot--;
    dot = dot > path ? dot - 1 : nullptr; // the last '.'
    if (!dot || dot + 1 == path + len)
        return Resolve(path, len); // one component, or a path ending in dots
    // The last component in the group the text before it leads to.
    QInfoNode *group = GroupOf(path, (size_t)(dot - path));
    return group ? FindThrough(group, dot + 1, (size_t)(path + len - dot - 1)) : nullptr;
}

bool QInfo::PathExists(const char *path) const
{
    return FindNode(path) != nullptr;
}

const QInfoNode *QInfo::FindValue(const char *path) const
{
    if (!path || !*path)
        return nullptr;
    const QInfoNode *n = FindNode(path);
    return n && n->value ? n : nullptr;
}

bool QInfo::GetString(const char *path, QString &out, const char *def) const
{
    const QInfoNode *n = FindValue(path);
    if (!n) {
        out = def ? def : "";
        return false;
    }
    std::string spare;
    out = Cut(n->value, INFO_MAX_VALUE, spare);
    return true;
}

int32_t QInfo::GetInt(const char *path, int32_t def) const
{
    const QInfoNode *n = FindValue(path);
    if (!n)
        return def;
    std::string spare;
    return QEvalInt(Cut(n->value, INFO_MAX_VALUE, spare));
}

float QInfo::GetFloat(const char *path, float def) const
{
    const QInfoNode *n = FindValue(path);
    if (!n)
        return def;
    std::string spare;
    return ToFloat(Cut(n->value, INFO_MAX_VALUE, spare));
}

bool QInfo::GetFloats(const char *path, int n, float *out) const
{
    const QInfoNode *node = FindValue(path);
    if (!node)
        return false;
    // Pieces of the first INFO_MAX_FLOATS_VALUE characters, split at blanks and commas.
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; };
    const char *p = node->value;
    const char *end = p + strnlen(p, INFO_MAX_FLOATS_VALUE);
    int i = 0;
    while (i < n) {
        while (p < end && separator(*p))
            p++;
        if (p == end)
            break;
        const char *q = p;
        while (q < end && !separator(*q))
            q++;
        char piece[INFO_MAX_FLOATS_VALUE + 1];
        memcpy(piece, p, (size_t)(q - p));
        piece[q - p] = 0;
        out[i++] = ToFloat(piece);
        p = q;
    }
    for (; i < n; i++)
        out[i] = 0.0f;
    return true;
}

bool QInfo::SetString(const char *path, const char *text)
{
    // A line end could not be read back: the reader takes a value up to the line's end.
    if (!root || !text || strpbrk(text, "\r\n") || !path || strpbrk(path, "\r\n"))
        return false;
    PathParts parts(path);
    const char *comp = nullptr;
    size_t len = 0;
    if (!parts.More())
        return false;
    // Check the whole path before changing anything, so that a failing call changes nothing.
    QInfoNode *group = root;
    QInfoNode *found = nullptr;
    while (parts.Next(comp, len)) {
        found = FindOwn(group, comp, len);
        bool more = parts.More();
        if (!found)
            break;
        if (found->kind == INFO_GROUP) {
            if (!more)
                return false; // a group's value is not set this way
            group = found;
        } else if (more) {
            return false;
        }
    }
    if (found) {
        char *v = QStrDup(text);
        if (!v)
            return false;
        QFree(found->value);
        found->value = v;
    } else {
        // comp is the first missing component: create it and everything after it.
        char *v = QStrDup(text);
        if (!v)
            return false;
        for (;;) {
            std::string name(comp, len);
            QInfoNode *n = NewNode(INFO_GROUP, name.c_str(), nullptr);
            if (!n) {
                QFree(v);
                return false;
            }
            Append(group, n);
            if (!parts.Next(comp, len)) {
                n->kind = INFO_VALUE;
                n->value = v;
                break;
            }
            group = n;
        }
    }
    flags |= INFO_MODIFIED;
    return true;
}

void QInfo::BuildPath(const QInfoNode *node, QString &out)
{
    const QInfoNode *names[INFO_MAX_PATH_PARTS];
    int count = 0;
    size_t total = 0;
    for (const QInfoNode *n = node; n && n->parent && count < INFO_MAX_PATH_PARTS; n = n->parent) {
        names[count++] = n;
        total += strlen(n->name) + 1;
    }
    // A short path (the usual) is built on the stack; a long one is cut at MAX_BUILT_PATH.
    char small[256];
    std::string large;
    char *buf = small;
    size_t room = sizeof small;
    if (total > room) {
        large.resize(MAX_BUILT_PATH);
        buf = &large[0];
        room = MAX_BUILT_PATH;
    }
    size_t len = 0;
    for (int i = count - 1; i >= 0; i--) {
        if (i != count - 1 && len < room - 1)
            buf[len++] = '.';
        size_t n = strlen(names[i]->name);
        if (n > room - 1 - len)
            n = room - 1 - len;
        memcpy(buf + len, names[i]->name, n);
        len += n;
    }
    buf[len] = 0;
    out = buf;
}

// ---- QInfoIterator ----

QInfoIterator::QInfoIterator(const QInfo *info, const char *path) : node(nullptr)
{
    const QInfoNode *n = info ? info->FindNode(path) : nullptr;
    if (n)
        node = n->kind == INFO_GROUP ? n->child : n;
}

bool QInfoIterator::Next(QString &path)
{
    while (node && node->kind == INFO_COMMENT)
        node = node->next;
    if (!node)
        return false;
    QInfo::BuildPath(node, path);
    node = node->next;
    return true;
}
