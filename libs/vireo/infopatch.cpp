#include "vireo/infopatch.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A name the reader gives back as one symbol.
bool GoodName(const char *name)
{
    if (!name || !*name || strlen(name) >= (size_t)INFO_MAX_TOKEN || strchr(";{}", name[0]))
        return false;
    return strpbrk(name, " \t\r\n=~") == nullptr;
}

// A value the reader gives back unchanged: it ends with its line and is not cut.
bool GoodValue(const char *value)
{
    return value && strlen(value) <= (size_t)INFO_MAX_TOKEN && !strpbrk(value, "\r\n");
}

bool ReadFromText(const QInfoNode *n, size_t size)
{
    return n && n->line > 0 && n->nameStart != INFO_NO_OFFSET && n->nameEnd <= size;
}

} // namespace

void QInfoPatch::Add(size_t start, size_t end, std::string with)
{
    edits.push_back(Edit{start, end, std::move(with), edits.size()});
}

std::string QInfoPatch::LineEnd() const
{
    size_t nl = text.find('\n');
    return nl != std::string::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

size_t QInfoPatch::LineStart(size_t offset) const
{
    while (offset > 0 && text[offset - 1] != '\n')
        offset--;
    return offset;
}

bool QInfoPatch::IndentOf(size_t offset, std::string &indent) const
{
    size_t start = LineStart(offset);
    for (size_t i = start; i < offset; i++)
        if (!IsBlank(text[i]))
            return false;
    indent = text.substr(start, offset - start);
    return true;
}

std::string QInfoPatch::Unit(const std::string &indent) const
{
    return indent.find('\t') != std::string::npos ? "\t" : "  ";
}

bool QInfoPatch::InsertPoint(const QInfoNode *group, size_t &at, std::string &indent, std::string &before,
                             std::string &after) const
{
    if (!ReadFromText(group, text.size()) || group->kind != INFO_GROUP || group->openBrace == INFO_NO_OFFSET ||
        group->closeBrace == INFO_NO_OFFSET || group->closeBrace >= text.size() || group->closeBrace <= group->openBrace)
        return false;
    std::string outer;
    if (!IndentOf(group->nameStart, outer))
        outer.clear();
    // Like the last entry read from the text whose line it starts; else one step in from the
    // group's own line.
    bool found = false;
    for (const QInfoNode *c = group->child; c; c = c->next) {
        std::string in;
        if (ReadFromText(c, text.size()) && c->nameStart > group->openBrace && c->nameStart < group->closeBrace &&
            IndentOf(c->nameStart, in)) {
            indent = in;
            found = true;
        }
    }
    if (!found)
        indent = outer + Unit(outer);
    std::string closing;
    if (IndentOf(group->closeBrace, closing)) {
        at = LineStart(group->closeBrace);
        before.clear();
        after = LineEnd();
    } else {
        // The "}" shares its line with other text: the new lines go before it, and it moves to
        // a line of its own (added once, see Apply's ordering).
        at = group->closeBrace;
        before = LineEnd();
        after.clear();
    }
    return true;
}

bool QInfoPatch::SetValue(const QInfoNode *entry, const char *value)
{
    if (!ReadFromText(entry, text.size()) || entry->kind == INFO_COMMENT || !GoodValue(value))
        return false;
    if (entry->valueStart == INFO_NO_OFFSET) {
        // A bare name: the value follows it, unless the name was cut at the reader's limit or
        // a group's brace would end up inside the value.
        if (entry->kind == INFO_GROUP || entry->nameEnd - entry->nameStart >= (size_t)INFO_MAX_TOKEN)
            return false;
        Add(entry->nameEnd, entry->nameEnd, std::string("=") + value);
        return true;
    }
    size_t s = entry->valueStart, e = entry->valueEnd;
    if (e > text.size() || s > e)
        return false;
    // A value cut at the reader's limit continues on its line as other entries.
    bool atLineEnd = e == text.size() || text[e] == '\n' || (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n');
    if (!atLineEnd)
        return false;
    while (s < e && IsBlank(text[s]))
        s++;
    while (e > s && IsBlank(text[e - 1]))
        e--;
    Add(s, e, value);
    return true;
}

bool QInfoPatch::AddValue(const QInfoNode *group, const char *name, const char *value)
{
    size_t at;
    std::string indent, before, after;
    if (!GoodName(name) || !GoodValue(value) || !InsertPoint(group, at, indent, before, after))
        return false;
    Add(at, at, before + indent + name + "=" + value + after);
    if (after.empty())
        Add(at, at, "\x01close"); // marks the "}" to be put on its own line (see Apply)
    return true;
}

bool QInfoPatch::AddGroup(const QInfoNode *group, const char *name,
                          const std::vector<std::pair<std::string, std::string>> &values)
{
    size_t at;
    std::string indent, before, after;
    if (!GoodName(name) || !InsertPoint(group, at, indent, before, after))
        return false;
    for (const auto &v : values)
        if (!GoodName(v.first.c_str()) || !GoodValue(v.second.c_str()))
            return false;
    // The braces as a neighbouring group has them: "{" on the name's line or on its own.
    bool sameLine = false;
    for (const QInfoNode *c = group->child; c; c = c->next)
        if (ReadFromText(c, text.size()) && c->kind == INFO_GROUP && c->openBrace != INFO_NO_OFFSET &&
            c->openBrace < text.size())
            sameLine = text.find('\n', c->nameEnd) > c->openBrace;
    std::string eol = LineEnd(), inner = indent + Unit(indent);
    std::string s = before + indent + name + (sameLine ? " {" : eol + indent + "{") + eol;
    for (const auto &v : values)
        s += inner + v.first + "=" + v.second + eol;
    s += indent + "}" + after;
    Add(at, at, s);
    if (after.empty())
        Add(at, at, "\x01close");
    return true;
}

bool QInfoPatch::Rename(const QInfoNode *entry, const char *name)
{
    if (!ReadFromText(entry, text.size()) || entry->kind == INFO_COMMENT || !GoodName(name) ||
        entry->nameEnd - entry->nameStart >= (size_t)INFO_MAX_TOKEN)
        return false;
    Add(entry->nameStart, entry->nameEnd, name);
    return true;
}

bool QInfoPatch::Remove(const QInfoNode *entry)
{
    if (!ReadFromText(entry, text.size()) || !entry->parent)
        return false;
    size_t end = entry->nameEnd;
    if (entry->kind == INFO_GROUP && entry->openBrace != INFO_NO_OFFSET) {
        if (entry->closeBrace == INFO_NO_OFFSET || entry->closeBrace >= text.size())
            return false;
        end = entry->closeBrace + 1;
    }
    if (entry->valueEnd != INFO_NO_OFFSET && entry->valueEnd > end)
        end = entry->valueEnd;
    if (end > text.size())
        return false;
    size_t start = entry->nameStart;
    std::string indent;
    if (IndentOf(start, indent)) {
        size_t e = end;
        while (e < text.size() && IsBlank(text[e]))
            e++;
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
            e++;
        if (e == text.size() || text[e] == '\n') {
            start = LineStart(start);
            end = e < text.size() ? e + 1 : e;
        }
    }
    Add(start, end, "");
    return true;
}

bool QInfoPatch::Apply(std::string &out) const
{
    std::vector<const Edit *> sorted;
    for (const Edit &e : edits)
        sorted.push_back(&e);
    // By place; at one place the insertions keep their order, the "}" moved to its own line
    // comes after them, and a replacement comes last.
    auto rank = [](const Edit *e) { return e->end > e->start ? 2 : e->with == "\x01close" ? 1 : 0; };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Edit *a, const Edit *b) {
        if (a->start != b->start)
            return a->start < b->start;
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        return a->order < b->order;
    });
    std::string r;
    r.reserve(text.size() + 256);
    size_t pos = 0;
    size_t lastClose = INFO_NO_OFFSET;
    for (const Edit *e : sorted) {
        if (e->start < pos || e->end > text.size() || e->start > e->end)
            return false;
        r.append(text, pos, e->start - pos);
        if (e->with == "\x01close") {
            if (lastClose != e->start) {
                lastClose = e->start;
                // The "}" goes on its own line, indented like the line it stood on.
                size_t ls = LineStart(e->start);
                size_t i = ls;
                while (i < text.size() && IsBlank(text[i]))
                    i++;
                r += LineEnd() + text.substr(ls, i - ls);
            }
        } else {
            r += e->with;
        }
        pos = e->end;
    }
    r.append(text, pos, std::string::npos);
    out.swap(r);
    return true;
}
