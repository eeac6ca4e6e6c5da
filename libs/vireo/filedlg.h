// QFileDlg: the system's open-file dialog, remembering per caller-chosen name the last
// directory, file and filter in a settings tree ("qfiledlg.<name>.dir", ".file", ".filter").
#ifndef VIREO_FILEDLG_H
#define VIREO_FILEDLG_H

#include <cstddef>
#include <string>

#include "vireo/platform/platform.h"

class QInfo;

// Room the dialog's own path buffers have, and the least a caller should offer.
const int QFILEDLG_PATH = 260;
// The longest value the settings reader reads back whole.
const int QFILEDLG_MAX_SETTING = 255;

// Shows the open-file dialog titled title. On a choice: the path goes into result (at most
// resultSize bytes, always terminated; result may be null), the file's directory and name are
// stored in settings and the settings are saved; true. Cancel or failure: false, nothing stored.
// The current directory is the same afterwards. The two trailing arguments are not used.
bool QFileDlg(const char *title, QInfo *settings, const char *name, char *result,
              size_t resultSize = QFILEDLG_PATH, int unused1 = 0, int unused2 = 0);

class QWindow;

// Where the dialog opens and whose it is. startDir: the folder it opens in when nothing is
// remembered yet (relative to the current directory; null or empty: the toolkit's choice).
// owner: the window the dialog stays in front of and hands the keyboard focus back to.
// filters: the filter list offered instead of the one made from the remembered filter.
// save: a save dialog (a new name may be typed; replacing a file is confirmed), offering
// suggestedName, or the remembered file name without one.
struct QFileDlgPlace
{
    const char *startDir = nullptr;
    QWindow *owner = nullptr;
    const plat::FileFilter *filters = nullptr;
    int filterCount = 0;
    bool save = false;
    const char *suggestedName = nullptr;
};

// QFileDlg with a start folder and an owner window.
bool QFileDlg(const char *title, QInfo *settings, const char *name, char *result, size_t resultSize,
              const QFileDlgPlace &place);

// The filter list the dialog offers for a remembered filter: pairs of description and pattern,
// each zero-terminated, ending with an empty string ("TGA files (*.tga)", "*.tga",
// "All files (*.*)", "*.*", ""). Only a filter starting with "*." gets its own entry.
std::string QFileDlgFilter(const char *filter);

// What stands in for the system dialog: called with the dialog's description, fills path (size
// bytes) and answers whether a file was chosen. Tests install their own; null restores the
// system dialog.
typedef bool (*QFileDlgProc)(const plat::FileDialogDesc &desc, char *path, size_t size);
void QFileDlgSetProc(QFileDlgProc proc);

#endif
