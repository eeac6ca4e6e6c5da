// The choices about the document as a whole that the editor asks through a chooser: which of
// the recent files to open.
#ifndef LACQUER_DOCUMENT_CHOICES_H
#define LACQUER_DOCUMENT_CHOICES_H

#include <functional>
#include <string>
#include <vector>

class Chooser;

// Whether a path names an existing file.
bool FileIsThere(const std::string &path);

// The label of a recent file: its name, then its folder ("car.kmf   /home/me/mods/car/models").
std::string RecentFileLabel(const std::string &path);

// The recent files (most recent first) in a chooser of one column, each labelled with its name
// and folder; those `exists` says are gone are greyed (and can still be chosen, for the caller
// to say they are gone). The most recent that exists is preselected. True with the chosen path;
// false when cancelled, nothing was chosen or there is nothing to list.
bool ChooseRecentFile(Chooser &chooser, const std::vector<std::string> &files,
                      const std::function<bool(const std::string &)> &exists, std::string &path);

#endif
