// Path names as a mod spells them, the same on every system: either separator is read ('/' and
// '\'), '/' is written, a drive letter ("C:") starts an absolute path on any system, and "." and
// ".." steps are folded away lexically. Two functions also look at the file system: the path from
// a folder to a file (symbolic links resolved where the files exist) and the folder a file lies
// in as the mod names it, which shader names are made of.
#ifndef VIREO_PATHNAME_H
#define VIREO_PATHNAME_H

#include <string>

// True for a path from a root: '/' or '\' first, or a drive letter and ':' ("C:\x", "c:/x").
bool QIsAbsolutePath(const char *path);
// The path up to and including its last separator; "" for a name without a folder.
std::string QFolderPart(const char *path);
// The path with '/' separators, empty and "." steps dropped and each ".." folded into the step
// before it; ".." steps that lead out of a relative path are kept, those above a root dropped.
// A drive letter is kept (upper case), a trailing separator dropped. "" for the current folder;
// a relative path whose first step looks like a drive keeps a leading "./" ("./C:/x").
std::string QCleanPath(const char *path);
// The path made absolute against the current directory, then cleaned.
std::string QAbsolutePath(const char *path);
// The lexical path from the absolute folder 'from' to the absolute path 'to' ("../" where
// needed, "." for the folder itself). False when there is none: another drive or root, or a
// path that would read as absolute (a first step such as "C:").
bool QLexicalRelativePath(const std::string &from, const std::string &to, std::string &out);

// The path from 'folder' to 'file' (each absolute or relative to the current directory) that,
// joined to the folder, opens 'file': the one between their real paths (symbolic links
// resolved), so one file gets one name however it was reached; the lexical one where that does
// not open the file. False, with the file's absolute path in out, when no relative path exists
// (another drive).
bool QPathFromFolder(const char *folder, const char *file, std::string &out);

// The folder of a file as the mod names it, which is what shader names start with: the path
// from the current directory (the mod's root, where lacquer.ini lies) to the file's folder, by
// QPathFromFolder, with a trailing '/'; "" for a file in the current directory. The same file
// gives the same name however its path is spelled (absolute, relative, with "..", through a
// symbolic link, with '\'). Absolute only where no relative path exists.
std::string QModFolder(const char *file);

// Whether two names are the same apart from the case of their ASCII letters.
bool QSameIgnoringCase(const std::string &a, const std::string &b);

#endif
