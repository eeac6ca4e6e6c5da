// Fuzz target: the recent files as a damaged user settings file holds them, offered in the
// recent files chooser. Every entry read is listed with a label of its own, the chosen path is
// one of those read, and at most RecentFiles::MAX come back.
#include "core/chooser.h"
#include "core/document_choices.h"
#include "core/userfiles.h"

#include "vireo/info.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Answers with the entry the input's first byte picks, after checking what was offered.
struct PickingChooser : Chooser
{
    unsigned pick = 0;
    bool Choose(const char *, const char *, int count, ChooserColumn **columns) override
    {
        if (count != 1 || columns[0]->count <= 0 || columns[0]->count > RecentFiles::MAX)
            abort();
        for (int e = 0; e < columns[0]->count; e++)
            if (!columns[0]->labels[e] || !columns[0]->keys[e])
                abort();
        columns[0]->chosen = (int)(pick % (unsigned)columns[0]->count);
        return true;
    }
    bool ChooseFile(const char *, const char *, const char *, std::string &) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QLogHold quiet;
    QInfo settings;
    settings.ReadMemory((const char *)data, size);
    RecentFiles recent;
    recent.Read(settings);
    if (recent.Files().size() > (size_t)RecentFiles::MAX)
        abort();
    PickingChooser chooser;
    chooser.pick = size ? data[0] : 0;
    std::string path;
    const bool chosen = ChooseRecentFile(chooser, recent.Files(), [](const std::string &p) { return p.size() % 2 == 0; },
                                         path);
    bool listed = false;
    for (const std::string &f : recent.Files()) {
        listed = listed || (!f.empty() && f == path);
        RecentFileLabel(f);
    }
    if (chosen != listed)
        abort();
    // Written back and read again, the list is the same.
    QInfo again;
    recent.Write(again);
    RecentFiles reread;
    reread.Read(again);
    if (reread.Files() != recent.Files())
        abort();
    return 0;
}
