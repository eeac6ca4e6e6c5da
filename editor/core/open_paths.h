// What the editor opens for the paths a user gives it ("lacquer PATH..."): a mod folder, a model,
// a shader file, or a model and a shader file. The answer depends only on the paths, the folder
// they are relative to and the files on disk; nothing changes the current directory here.
#ifndef LACQUER_OPEN_PATHS_H
#define LACQUER_OPEN_PATHS_H

#include <string>
#include <vector>

// The files one start works on. The editor works in modFolder: shader names and the model's
// and the shader file's paths are seen from there.
struct OpenPaths
{
    std::string modFolder;    // absolute
    std::string settingsFile; // the mod's lacquer.ini, absolute; empty when the mod has none
    std::string model;        // from modFolder (absolute where no relative path exists); empty: none
    std::string shaderFile;   // the same; empty: nothing is open
};

// Resolves the paths (each absolute, or relative to 'cwd'; either separator; "." and ".."; a
// symbolic link to a file stands for the file it names):
// - a folder: the mod there. The shader file is models/edit.shd, else edit.shd. With a
//   lacquer.ini the model is its "prefs.model" (and the shader file models/edit.shd when neither
//   exists); without one the model is the .kmf of the shader file's base name beside it, and a
//   folder with no shader file opens nothing.
// - a model (.kmf): the .shd of the same base name beside it, else edit.shd in its folder;
// - a shader file (.shd): the model the lacquer.ini of the nearest folder upward names, else none;
// - a model and a shader file, in either order.
// The mod folder of a file is the nearest one upward that holds a lacquer.ini (the shader file's
// first), else the folder of the model (else of the shader file). No paths: 'cwd' as a folder.
// False, with error saying why, for a path that does not exist, a file that is no model or shader
// file, two of a kind, or more than two paths.
bool ResolveOpenPaths(const std::vector<std::string> &paths, const std::string &cwd, OpenPaths &out,
                      std::string &error);

// The shader file a path stands for where shader files are wanted (checks): a path ending in .shd
// as given, else the shader file of the mod folder or model it names (see ResolveOpenPaths),
// absolute. False with error set when it names none.
bool ShaderFileOfPath(const std::string &path, const std::string &cwd, std::string &out, std::string &error);

#endif
