// Fuzz target: path names by their text. The input is two paths, one a line. Cleaning a clean
// path changes nothing, and a relative path found from one absolute path to another, joined to
// the first and cleaned, gives the second again (so a stored map name opens the chosen file).
#include "vireo/pathname.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    size_t cut = text.find('\n');
    std::string from = text.substr(0, cut), to = cut == std::string::npos ? "" : text.substr(cut + 1);
    from = from.c_str(); // the functions read C strings
    to = to.c_str();
    for (const std::string &p : {from, to})
    {
        std::string clean = QCleanPath(p.c_str());
        if (QCleanPath(clean.c_str()) != clean || QIsAbsolutePath(p.c_str()) != QIsAbsolutePath(clean.c_str()))
            abort();
    }
    std::string a = QCleanPath(from.c_str()), b = QCleanPath(to.c_str()), rel;
    if (QLexicalRelativePath(a, b, rel))
    {
        if (QIsAbsolutePath(rel.c_str()) || rel.empty())
            abort();
        std::string joined = a + (a.back() == '/' ? "" : "/") + rel;
        if (QCleanPath(joined.c_str()) != b)
            abort();
    }
    return 0;
}
