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

// The picture file the source names 'texPath' (relative to sourceDir, possibly with Windows
// separators): as given, else by its bare name in sourceDir, each also with letter case and
// separators ignored. Empty when there is none; 'renamed' says the name matched only so.
std::string FindSourcePicture(const std::string &texPath, const std::string &sourceDir, bool &renamed);

// The map name of 'file' for a shader file in outDir: its path relative to outDir, or empty when
// the file lies outside outDir (the mod would reach out of its folder).
std::string MapNameInside(const std::string &file, const std::string &outDir);

// A file extension made safe for a file name: lower-case letters and digits, at most 8.
std::string SafeExtension(const char *hint);

#endif
