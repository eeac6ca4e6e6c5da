// Pictures of imported materials: where a material's diffuse picture is found relative to the
// written model, and the picture files the importer writes itself.
#ifndef TOOLS_IMPORT_PICTURES_H
#define TOOLS_IMPORT_PICTURES_H

#include <cstdint>
#include <string>
#include <vector>

// An uncompressed 32-bit TGA of w x h pixels from rows of B, G, R, A bytes given top row first.
std::vector<uint8_t> MakeTGA(int w, int h, const uint8_t *bgraTopDown);

// A small one-colour TGA (colour channels 0..1) standing in for a material without a picture.
std::vector<uint8_t> MakeSwatchTGA(const float rgba[4]);

// The last component of a path, with '/' and '\' both taken as separators.
std::string PathBaseName(const std::string &path);

// The map name a shader file in outDir uses for a picture the source names 'texPath' (relative to
// sourceDir, possibly with Windows separators). Looks for the file as given and by its bare
// name in sourceDir; returns the path relative to outDir when found, else the bare name with
// 'found' false.
std::string ResolvePicture(const std::string &texPath, const std::string &sourceDir, const std::string &outDir,
                           bool &found);

// A file extension made safe for a file name: lower-case letters and digits, at most 8.
std::string SafeExtension(const char *hint);

#endif
