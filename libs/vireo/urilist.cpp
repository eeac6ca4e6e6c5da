// Decoding text/uri-list into local file paths.
#include "vireo/urilist.h"

#include <cstring>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(const std::string &s, const char *prefix)
{
    size_t n = strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; i++)
    {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The %-escapes of text decoded into out; false for a bad escape or one giving a NUL byte.
bool Unescape(const std::string &text, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;
        out += (char)(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// The local path of one URI, or false.
bool FilePath(const std::string &uri, const char *localHost, std::string &path)
{
    if (!StartsWithNoCase(uri, "file:"))
        return false;
    std::string rest = uri.substr(5);
    // file:///path and file://host/path name a host part (empty for this machine); file:/path
    // has none.
    if (rest.compare(0, 2, "//") == 0)
    {
        size_t slash = rest.find('/', 2);
        if (slash == std::string::npos)
            return false;
        std::string host = rest.substr(2, slash - 2);
        bool local = host.empty() || (host.size() == 9 && StartsWithNoCase(host, "localhost")) ||
                     (localHost && *localHost && host == localHost);
        if (!local)
            return false;
        rest = rest.substr(slash);
    }
    // A query or fragment is no part of a file's name.
    size_t end = rest.find_first_of("?#");
    if (end != std::string::npos)
        rest.resize(end);
    if (rest.empty() || rest[0] != '/')
        return false;
    return Unescape(rest, path) && !path.empty();
}

} // namespace

std::vector<std::string> QDecodeUriList(const char *data, size_t size, const char *localHost)
{
    std::vector<std::string> paths;
    if (!data)
        return paths;
    size_t start = 0;
    while (start < size)
    {
        const char *nl = (const char *)memchr(data + start, '\n', size - start);
        size_t end = nl ? (size_t)(nl - data) : size;
        std::string line(data + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A NUL ends the list as the sender's C string would.
        size_t nul = line.find('\0');
        if (nul != std::string::npos)
        {
            line.resize(nul);
            start = size;
        }
        std::string path;
        if (!line.empty() && line[0] != '#' && FilePath(line, localHost, path))
            paths.push_back(path);
    }
    return paths;
}
