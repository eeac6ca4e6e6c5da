// Fuzz target: the list of dropped files (text/uri-list) as another program hands it over. Every
// path decoded is absolute and holds no NUL.
#include "vireo/urilist.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> paths = QDecodeUriList((const char *)data, size, "thishost");
    for (const std::string &p : paths)
        if (p.empty() || p[0] != '/' || p.find('\0') != std::string::npos)
            abort();
    return 0;
}
