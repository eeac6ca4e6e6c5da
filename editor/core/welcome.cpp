/*
 * Builds the start text from a fixed greeting, followed by either a dimmed note that the list is
 * empty or one line per recent path in the order given, asking the caller's exists about each.
 */
#include "welcome.h"

#include "vireo/info.h"
#include "vireo/pathname.h"

std::vector<WelcomeLine> WelcomeText(const std::vector<std::string> &recent,
                                     const std::function<bool(const std::string &)> &exists)
{
    std::vector<WelcomeLine> lines = {
        {"Open a model or shader file: ctrl+O, drop a file here, or lacquer PATH", false},
        {"", false},
    };
    if (recent.empty()) {
        lines.push_back({"No recent files yet.", true});
        return lines;
    }
    lines.push_back({"Recent files (ctrl+shift+O to choose one):", false});
    for (const std::string &path : recent) {
        std::string folder = QFolderPart(path.c_str());
        // Drops the separator at the folder's end, but keeps the lone "/" of a file in the root.
        if (folder.size() > 1)
            folder.pop_back();
        std::string line = std::string("  ") + QFileNamePart(path.c_str()) + "   in " + folder;
        const bool gone = !exists(path);
        lines.push_back({gone ? line + "   (no longer there)" : line, gone});
    }
    return lines;
}
