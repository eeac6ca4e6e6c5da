// The shader-file checker behind "lacquer --check": reads shader files the way the editor loads
// them, without a window or a display, and prints every problem as
// "FILE:LINE: warning: MESSAGE" in the order of the file.
#ifndef LACQUER_CHECK_H
#define LACQUER_CHECK_H

#include <cstdio>
#include <string>
#include <vector>

// Checks each file; problems go to 'out', files that cannot be read to 'err'. Answers the exit
// status: 0 without warnings, 1 with warnings, 2 when a file could not be read.
int CheckShaderFiles(const std::vector<std::string> &files, FILE *out, FILE *err);
// Checks a shader file's text given in memory under a file name (maps are relative to its
// folder, and read as pictures only with readMaps); answers the number of problems printed.
int CheckShaderText(const std::string &name, const std::string &text, bool readMaps, FILE *out);
// The first group of a shader file's text whose "}" never came (everything after its "{" was read
// into it, hiding the groups that follow): "group 'NAME' is not closed at the end of the file"
// with its line; empty when every group is closed.
std::string UnclosedGroup(const std::string &text, int &line);

#endif
