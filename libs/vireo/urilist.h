// The list of dropped files as another program hands it over: text/uri-list, one URI a line.
#ifndef VIREO_URILIST_H
#define VIREO_URILIST_H

#include <cstddef>
#include <string>
#include <vector>

// The local files a text/uri-list names, in its order: "file:" URIs without a host, with
// "localhost" or with localHost (this machine's name; null or empty: none), their %-escapes
// decoded. Lines end in CR LF or LF; lines starting with '#' are comments. URIs of another
// scheme or host, and those whose path is empty, not absolute, or holds a bad or NUL escape,
// are left out.
std::vector<std::string> QDecodeUriList(const char *data, size_t size, const char *localHost);

#endif
