// The folder the editor works in when it is started where there is no lacquer.ini: from a
// menu, a file manager or a double-click, it works on the sample that comes with it.
#ifndef LACQUER_WORK_FOLDER_H
#define LACQUER_WORK_FOLDER_H

#include <string>
#include <vector>

// The sample folder that belongs to the program at exePath: "sample" beside it (the unpacked
// Windows folder) or "../share/lacquer/sample" (an installed or unpacked tree), whichever holds
// a lacquer.ini; empty when neither does.
std::string FindSampleFolder(const std::string &exePath);

// The user's data folder of the program: $XDG_DATA_HOME or ~/.local/share, %LOCALAPPDATA% on
// Windows, + "/lacquer"; empty when none is known.
std::string UserDataFolder();

// Where a sample that cannot be written to is copied to be worked on: the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, %LOCALAPPDATA% on Windows) + "/lacquer/sample"; empty when
// none is known.
std::string UserSampleFolder();

// The program's sample folder when the current folder has no lacquer.ini; empty when the
// current folder has its settings or no sample is found.
std::string SampleToEnter();

// The folder to work on the program's sample in: the sample itself, or the user's copy of it
// when the sample is read-only (made the first time). Empty when there is no sample to enter.
std::string SampleWorkFolder();

struct OpenPaths;
// What paths open, relative to the current folder (the command line's, or those chosen while the
// editor runs): see ResolveOpenPaths. A start without paths opens the current folder when it has
// a lacquer.ini, else the program's sample (see SampleWorkFolder), else nothing. False with error
// set as for ResolveOpenPaths.
bool ResolveStartFiles(const std::vector<std::string> &paths, OpenPaths &out, std::string &error);

// Makes the mod folder the current one; false, with a warning, when it cannot be entered.
bool EnterModFolder(const OpenPaths &files);

#endif
