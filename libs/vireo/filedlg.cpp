// The open-file dialog with its remembered directory, file name and filter.
#include "vireo/filedlg.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/pathname.h"
#include "vireo/qstring.h"
#include "vireo/window.h"
#include "vireo/xwindow.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

QFileDlgProc g_dialogProc = nullptr;

// The settings reader keeps at most QFILEDLG_MAX_SETTING characters of a value and ends a value
// at a line end; anything else would come back altered and spoil the file.
bool ReadsBack(const std::string &value)
{
    return value.size() <= (size_t)QFILEDLG_MAX_SETTING &&
           value.find_first_of("\r\n") == std::string::npos;
}

std::string Key(const char *name, const char *what)
{
    return std::string("qfiledlg.") + (name ? name : "") + "." + what;
}

// The directory part of an absolute path: everything before the last separator ('/' or '\\'),
// or the root itself ("/", "C:\\") for a file in the root.
std::string DirectoryOf(const char *path)
{
    std::string dir = QFolderPart(path);
    if (dir.size() > 1 && !(dir.size() == 3 && dir[1] == ':'))
        dir.pop_back();
    return dir;
}

} // namespace

void QFileDlgSetProc(QFileDlgProc proc)
{
    g_dialogProc = proc;
}

std::string QFileDlgFilter(const char *filter)
{
    std::string out;
    if (filter && filter[0] == '*' && filter[1] == '.') {
        out = std::string(filter + 2) + " files (" + filter + ")";
        for (size_t i = 0; i < 3 && i < out.size(); i++)
            out[i] = (char)toupper((unsigned char)out[i]);
        out += '\0';
        out += filter;
        out += '\0';
        out += "All files (*.*)";
        out += '\0';
        out += "*.*";
        out += '\0';
    } else {
        out = "All Files (*.*)";
        out += '\0';
        out += "*.*";
        out += '\0';
    }
    out += '\0';
    return out;
}

bool QFileDlg(const char *title, QInfo *settings, const char *name, char *result,
              size_t resultSize, int, int)
{
    return QFileDlg(title, settings, name, result, resultSize, QFileDlgPlace());
}

bool QFileDlg(const char *title, QInfo *settings, const char *name, char *result, size_t resultSize,
              const QFileDlgPlace &place)
{
    QString dir, file, filter;
    if (settings) {
        settings->GetString(Key(name, "dir").c_str(), dir);
        settings->GetString(Key(name, "file").c_str(), file);
        settings->GetString(Key(name, "filter").c_str(), filter);
    }
    char savedCwd[QFILEDLG_PATH * 16];
    bool haveCwd = plat::GetCwd(savedCwd, sizeof(savedCwd));

    // Split the double-zero-terminated filter list into pairs.
    std::string filterText = QFileDlgFilter(filter.GetText());
    std::vector<plat::FileFilter> pairs;
    for (size_t pos = 0; pos < filterText.size() && filterText[pos];) {
        const char *desc = filterText.c_str() + pos;
        pos += strlen(desc) + 1;
        const char *pattern = filterText.c_str() + pos;
        pos += strlen(pattern) + 1;
        pairs.push_back({desc, pattern});
    }

    // With no folder remembered the dialog opens in the caller's start folder, made absolute
    // because the toolkit takes folders from its own idea of the current directory.
    std::string startDir;
    if (dir.IsEmpty() && place.startDir && place.startDir[0]) {
        startDir = place.startDir;
        if (!QIsAbsolutePath(startDir.c_str()) && haveCwd)
            startDir = std::string(savedCwd) + "/" + startDir;
    }

    plat::FileDialogDesc desc;
    desc.title = title ? title : "";
    desc.initialDir = dir.IsEmpty() ? startDir.c_str() : dir.GetText();
    if (place.owner)
        if (QXWindow *x = place.owner->FindRealX())
            desc.owner = x->GetHandle();
    desc.initialFile = place.save && place.suggestedName ? place.suggestedName : file.GetText();
    desc.filters = place.filterCount > 0 ? place.filters : pairs.data();
    desc.filterCount = place.filterCount > 0 ? place.filterCount : (int)pairs.size();
    desc.save = place.save;

    char chosen[QFILEDLG_PATH * 16];
    chosen[0] = 0;
    bool ok = g_dialogProc ? g_dialogProc(desc, chosen, sizeof(chosen))
                           : plat::RunOpenFileDialog(desc, chosen, sizeof(chosen));
    chosen[sizeof(chosen) - 1] = 0;
    if (haveCwd)
        plat::ChDir(savedCwd);
    if (!ok)
        return false;

    QDebug("You chose: '%s'\n", chosen);
    if (!result)
        return true;

    // The caller's buffer bounds the copy.
    if (resultSize > 0) {
        size_t len = strlen(chosen);
        if (len >= resultSize) {
            QWarn("QFileDlg: path '%s' cut to %lu characters", chosen, (unsigned long)(resultSize - 1));
            len = resultSize - 1;
        }
        memcpy(result, chosen, len);
        result[len] = 0;
    }

    if (!settings)
        return true;
    std::string chosenDir = DirectoryOf(chosen);
    std::string chosenFile = QFileNamePart(chosen);
    if (!ReadsBack(chosenDir) || !ReadsBack(chosenFile)) {
        QWarn("QFileDlg: can't remember '%s' for '%s' in the settings", chosen, name ? name : "");
        return true;
    }
    settings->SetString(Key(name, "dir").c_str(), chosenDir.c_str());
    settings->SetString(Key(name, "file").c_str(), chosenFile.c_str());
    if (!settings->Write())
        QWarn("QFileDlg: can't save settings for '%s'", name ? name : "");
    return true;
}
