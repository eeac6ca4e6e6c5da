// The programs' version and the commit they were built from.
#ifndef LACQUER_VERSION_H
#define LACQUER_VERSION_H

#include <string>

// "2.0.0".
const char *LacquerVersion();
// The editor's title: the product's name and its major and minor version.
const char *LacquerTitle();
// What --version prints: "lacquer 2.0.0 (commit 5baae34ab1)" and a line end; without the
// commit when the build did not know it.
std::string LacquerVersionLine(const char *program);

#endif
