#include "document_choices.h"

#include "chooser.h"

#include <filesystem>

namespace fs = std::filesystem;

bool FileIsThere(const std::string &path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

std::string RecentFileLabel(const std::string &path)
{
    const fs::path p(path);
    const std::string folder = p.parent_path().string();
    return p.filename().string() + (folder.empty() ? std::string() : "   " + folder);
}

bool ChooseRecentFile(Chooser &chooser, const std::vector<std::string> &files,
                      const std::function<bool(const std::string &)> &exists, std::string &path)
{
    std::vector<std::string> labels;
    std::vector<bool> there;
    for (const std::string &f : files) {
        if (f.empty() || (int)labels.size() >= CHOOSER_MAX_ENTRIES)
            continue;
        labels.push_back(RecentFileLabel(f));
        there.push_back(exists(f));
    }
    if (labels.empty())
        return false;
    ChooserColumn c;
    c.title = "Recent files";
    c.preselected = -1;
    std::vector<const std::string *> paths;
    for (size_t i = 0; i < files.size() && paths.size() < labels.size(); i++)
        if (!files[i].empty())
            paths.push_back(&files[i]);
    for (size_t i = 0; i < labels.size(); i++) {
        c.Add(labels[i].c_str(), paths[i]->c_str(), !there[i]);
        if (c.preselected < 0 && there[i])
            c.preselected = (int)i;
    }
    if (c.preselected < 0)
        c.preselected = 0;
    ChooserColumn *cols[1] = {&c};
    if (!chooser.Choose("Recent files.", "Select a file to open (greyed: no longer there).", 1, cols) || c.Chosen() < 0)
        return false;
    path = *paths[(size_t)c.Chosen()];
    return true;
}
