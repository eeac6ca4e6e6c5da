// The open- and save-file dialogs through GetOpenFileNameA and GetSaveFileNameA. The filter pairs become the dialog's
// description/pattern list; the dialog is told not to change the working directory.
#include "vireo/platform/win32/win32_internal.h"

#include "vireo/log.h"

#include <commdlg.h>

#include <cstring>
#include <string>

namespace plat {
namespace win32 {

// Returns true with the chosen path copied out. On cancel, dialog failure or a path that does not
// fit it returns false and leaves an empty string in path, because the dialog works on its own
// buffer.
bool RunOpenFileDialog(const FileDialogDesc &desc, char *path, size_t size)
{
    if (!path || size == 0)
        return false;
    path[0] = 0;

    // "description\0pattern\0" pairs, ended by an empty string. Without pairs: every file.
    std::string filter;
    for (int i = 0; i < desc.filterCount && desc.filters; i++) {
        const FileFilter &f = desc.filters[i];
        filter += f.description ? f.description : "";
        // The zero is added as a character because appending a string literal would stop at it;
        // std::string keeps it inside the list.
        filter += '\0';
        filter += f.pattern && *f.pattern ? f.pattern : "*.*";
        filter += '\0';
    }
    if (filter.empty()) {
        filter = "All Files (*.*)";
        filter += '\0';
        filter += "*.*";
        filter += '\0';
    }
    // The last pattern already has its own zero, so this second one forms the empty string that
    // ends the list.
    filter += '\0';

    char file[MAX_PATH * 4];
    file[0] = 0;
    // The dialog reads its starting name from the same buffer it returns the choice in. A name
    // that does not fit with its terminator is left out.
    if (desc.initialFile && *desc.initialFile && strlen(desc.initialFile) < sizeof file)
        strcpy(file, desc.initialFile);
    char title[MAX_PATH];
    title[0] = 0;

    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = (HWND)desc.owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = desc.initialDir && *desc.initialDir ? desc.initialDir : nullptr;
    ofn.lpstrTitle = desc.title && *desc.title ? desc.title : nullptr;
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
                (desc.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);

    if (!(desc.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) {
        // Cancelling also makes the call return zero, but with an error code of 0, so only real
        // failures are logged.
        DWORD code = CommDlgExtendedError();
        if (code != 0)
            QError("QFileDlg: the file dialog failed (error 0x%lx)", (unsigned long)code);
        return false;
    }
    size_t len = strlen(file);
    // The terminator needs a place too: with size 260, 259 characters fit and 260 are refused.
    if (len >= size) {
        QWarn("QFileDlg: the chosen path is longer than %d characters", (int)(size - 1));
        return false;
    }
    memcpy(path, file, len + 1);
    return true;
}

} // namespace win32
} // namespace plat
