#include "vireo/pathname.h"

#include "vireo/platform/platform.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool HasDrive(const char *p)
{
    return isalpha((unsigned char)p[0]) && p[1] == ':';
}

// A path as its root ("", "/", "//" for a network name, "C:/") and its steps.
struct Steps
{
    std::string root;
    std::vector<std::string> steps;
};

Steps SplitPath(const char *path)
{
    Steps s;
    const char *p = path ? path : "";
    if (HasDrive(p))
    {
        s.root = std::string(1, (char)toupper((unsigned char)p[0])) + ":/";
        p += 2;
    }
    else if (IsSeparator(p[0]))
        s.root = IsSeparator(p[1]) && p[2] && !IsSeparator(p[2]) ? "//" : "/";
    while (*p)
    {
        while (IsSeparator(*p))
            p++;
        const char *end = p;
        while (*end && !IsSeparator(*end))
            end++;
        std::string step(p, (size_t)(end - p));
        p = end;
        if (step.empty() || step == ".")
            continue;
        if (step == "..")
        {
            if (!s.steps.empty() && s.steps.back() != "..")
                s.steps.pop_back();
            else if (s.root.empty())
                s.steps.push_back(step);
            continue;
        }
        s.steps.push_back(step);
    }
    // A network name whose server was folded away is the root.
    if (s.root == "//" && s.steps.empty())
        s.root = "/";
    return s;
}

std::string JoinSteps(const Steps &s)
{
    std::string out = s.root;
    // A relative path whose first step looks like a drive ("C:") keeps the "./" that says so.
    if (out.empty() && !s.steps.empty() && HasDrive(s.steps[0].c_str()))
        out = "./";
    for (size_t i = 0; i < s.steps.size(); i++)
        out += (i ? "/" : "") + s.steps[i];
    return out;
}

// Windows names a file the same whatever the case of its letters.
bool SameStep(const std::string &a, const std::string &b)
{
#ifdef _WIN32
    return QSameIgnoringCase(a, b);
#else
    return a == b;
#endif
}

std::string CurrentDirectory()
{
    char buf[4096];
    return plat::GetCwd(buf, sizeof buf) ? buf : ".";
}

// The absolute path with every symbolic link of its existing part resolved, cleaned.
bool RealPath(const std::string &path, std::string &out)
{
    std::error_code ec;
    fs::path real = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return false;
    out = QCleanPath(real.generic_string().c_str());
    return true;
}

} // namespace

bool QIsAbsolutePath(const char *path)
{
    return path && (IsSeparator(path[0]) || HasDrive(path));
}

std::string QFolderPart(const char *path)
{
    if (!path)
        return "";
    size_t cut = std::string(path).find_last_of("/\\");
    return cut == std::string::npos ? "" : std::string(path, cut + 1);
}

std::string QCleanPath(const char *path)
{
    return JoinSteps(SplitPath(path));
}

std::string QAbsolutePath(const char *path)
{
    if (QIsAbsolutePath(path))
    {
        // A path from the root of no named drive is on the current directory's drive.
        std::string cwd = CurrentDirectory();
        if (IsSeparator(path[0]) && !IsSeparator(path[1]) && HasDrive(cwd.c_str()))
            return QCleanPath((cwd.substr(0, 2) + path).c_str());
        return QCleanPath(path);
    }
    return QCleanPath((CurrentDirectory() + "/" + (path ? path : "")).c_str());
}

bool QLexicalRelativePath(const std::string &from, const std::string &to, std::string &out)
{
    Steps a = SplitPath(from.c_str()), b = SplitPath(to.c_str());
    if (a.root.empty() || a.root != b.root)
        return false;
    size_t common = 0;
    while (common < a.steps.size() && common < b.steps.size() && SameStep(a.steps[common], b.steps[common]))
        common++;
    out.clear();
    for (size_t i = common; i < a.steps.size(); i++)
        out += out.empty() ? ".." : "/..";
    for (size_t i = common; i < b.steps.size(); i++)
        out += (out.empty() ? "" : "/") + b.steps[i];
    if (out.empty())
        out = ".";
    // A first step such as "C:" would be read back as a drive.
    return !QIsAbsolutePath(out.c_str());
}

bool QPathFromFolder(const char *folder, const char *file, std::string &out)
{
    const std::string from = QAbsolutePath(folder), to = QAbsolutePath(file);
    // The path between the real paths first: one file gets one name however it was reached.
    std::vector<std::string> candidates;
    std::string rel, realFrom, realTo;
    if (RealPath(from, realFrom) && RealPath(to, realTo) && QLexicalRelativePath(realFrom, realTo, rel))
        candidates.push_back(rel);
    if (QLexicalRelativePath(from, to, rel))
        candidates.push_back(rel);

    // The system resolves ".." after following a link, so a path may name another file than its
    // text says; each candidate is tried as the loader will open it. A file that does not exist
    // yet cannot be tried: the first candidate is taken.
    std::error_code ec;
    const bool exists = fs::exists(fs::path(to), ec);
    for (const std::string &c : candidates)
        if (!exists || fs::equivalent(fs::path(from + "/" + c), fs::path(to), ec))
        {
            out = c;
            return true;
        }
    out = to;
    return false;
}

std::string QModFolder(const char *file)
{
    const std::string folder = QFolderPart(file);
    if (folder.empty())
        return "";
    std::string out;
    QPathFromFolder(".", folder.c_str(), out);
    if (out == ".")
        return "";
    return out.back() == '/' ? out : out + "/";
}

bool QSameIgnoringCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}
