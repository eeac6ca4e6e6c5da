// The folder the editor works in when it is started where there is no lacquer.ini: from a
// menu, a file manager or a double-click, it works on the sample that comes with it.
#ifndef LACQUER_WORK_FOLDER_H
#define LACQUER_WORK_FOLDER_H

#include <string>

// The sample folder that belongs to the program at exePath: "sample" beside it (the unpacked
// Windows folder) or "../share/lacquer/sample" (an installed or unpacked tree), whichever holds
// a lacquer.ini; empty when neither does.
std::string FindSampleFolder(const std::string &exePath);

// Where a sample that cannot be written to is copied to be worked on: the user's data folder
// ($XDG_DATA_HOME or ~/.local/share, %LOCALAPPDATA% on Windows) + "/lacquer/sample"; empty when
// none is known.
std::string UserSampleFolder();

// The program's sample folder when the current folder has no lacquer.ini, which start-up then
// moves into; empty when it stays where it is.
std::string SampleToEnter();

// With no lacquer.ini in the current folder, moves into the program's sample (into the user's
// copy of it when the sample itself is read-only, making the copy the first time). Changes
// nothing when the current folder has its settings or no sample is found.
void EnterWorkFolder();

#endif
