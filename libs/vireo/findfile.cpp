// Names matched to files ignoring letter case and separators, one folder level at a time: a
// level whose exact name exists is taken as it is, otherwise the folder is listed.
#include "vireo/findfile.h"

#include "vireo/log.h"
#include "vireo/pathname.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The entry of 'folder' ("" for the current one) named 'part' ignoring case, or "".
std::string MatchInFolder(const std::string &folder, const std::string &part)
{
    std::error_code ec;
    std::string best;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end; !ec && it != end;
         it.increment(ec))
    {
        std::string entry = it->path().filename().string();
        if (QSameIgnoringCase(entry, part) && (best.empty() || entry < best))
            best = entry;
    }
    return best;
}

bool IsFile(const std::string &path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

} // namespace

bool QFindFile(const char *name, std::string &found)
{
    found.clear();
    if (!name || !name[0])
        return false;
    if (IsFile(name))
    {
        found = name;
        return true;
    }
    std::string path = name;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    // The start that is not matched: the root, a drive ("C:/"), or nothing for a relative name.
    std::string done;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        at = 2;
    while (at < path.size() && path[at] == '/')
        at++;
    done = path.substr(0, at);
    std::vector<std::string> parts;
    for (size_t next; at <= path.size(); at = next + 1)
    {
        next = path.find('/', at);
        if (next == std::string::npos)
            next = path.size();
        if (next > at)
            parts.push_back(path.substr(at, next - at));
    }
    if (parts.empty() || path.back() == '/')
        return false;
    for (size_t i = 0; i < parts.size(); i++)
    {
        const std::string &part = parts[i];
        std::string exact = done + part;
        std::error_code ec;
        if (part != "." && part != ".." && !fs::exists(fs::path(exact), ec))
        {
            std::string match = MatchInFolder(done, part);
            if (match.empty())
                return false;
            exact = done + match;
        }
        done = exact + (i + 1 < parts.size() ? "/" : "");
    }
    if (!IsFile(done))
        return false;
    found = done;
    return true;
}

std::string QResolveFileName(const char *name, const char *what)
{
    std::string found;
    if (!QFindFile(name, found))
        return name ? name : "";
    if (found != name)
        QWarn("%s '%s' names the file '%s' with other letter case or separators; rename one of them so "
              "that the mod reads the same on every system",
              what ? what : "File", name, found.c_str());
    return found;
}
