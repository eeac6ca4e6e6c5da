/*
 * Labels the recent files, offers them in a chooser of one column and hands back the path picked.
 * Empty paths are skipped and the list stops at CHOOSER_MAX_ENTRIES, so the chosen number counts
 * entries of the filtered list, not of `files`. The caller supplies the existence test, and `path`
 * is changed only on success.
 */
#include "document_choices.h"

#include "chooser.h"

#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

bool FileIsThere(const std::string &path)
{
    // With the error code, a failed lookup answers false instead of throwing.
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
    // The files listed, each with the label the column shows (kept while it asks).
    std::vector<std::pair<const std::string *, std::string>> listed;
    for (const std::string &f : files)
        if (!f.empty() && (int)listed.size() < CHOOSER_MAX_ENTRIES)
            listed.push_back({&f, RecentFileLabel(f)});
    if (listed.empty())
        return false;
    ChooserColumn c;
    c.title = "Recent files";
    c.preselected = -1;
    for (const auto &l : listed) {
        const bool there = exists(*l.first);
        // The first file that exists wins: with the first one gone and the next two there,
        // preselected becomes 1.
        if (c.preselected < 0 && there)
            c.preselected = c.count;
        c.Add(l.second.c_str(), l.first->c_str(), !there);
    }
    if (c.preselected < 0)
        c.preselected = 0;
    ChooserColumn *cols[1] = {&c};
    if (!chooser.Choose("Recent files.", "Select a file to open (greyed: no longer there).", 1, cols) || c.Chosen() < 0)
        return false;
    path = *listed[(size_t)c.Chosen()].first;
    return true;
}
