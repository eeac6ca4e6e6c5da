// The file dialog with any remembered filter and any chosen path: the filter text, the bounded
// copy into a small caller buffer and the settings check must hold for every input. The input is
// the filter, a zero byte, then the path the stand-in dialog answers.
#include "vireo/filedlg.h"
#include "vireo/info.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string g_path;

bool Answer(const plat::FileDialogDesc &desc, char *path, size_t size)
{
    // Walk what the dialog was given, as a real one would.
    size_t total = 0;
    for (int i = 0; i < desc.filterCount; i++)
        total += strlen(desc.filters[i].description) + strlen(desc.filters[i].pattern);
    (void)total;
    if (size == 0)
        return false;
    size_t n = g_path.size() < size - 1 ? g_path.size() : size - 1;
    memcpy(path, g_path.data(), n);
    path[n] = 0;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *text = (const char *)data;
    size_t split = 0;
    while (split < size && text[split])
        split++;
    std::string filter(text, split);
    g_path.assign(split < size ? text + split + 1 : "", split < size ? size - split - 1 : 0);

    std::string list = QFileDlgFilter(filter.c_str());
    if (list.size() < 2 || list[list.size() - 1] != 0 || list[list.size() - 2] != 0)
        __builtin_trap();

    QFileDlgSetProc(Answer);
    // A settings file that can never be written: the save fails with a warning, nothing on disk.
    QInfo info("/nonexistent-lacquer-dir/settings.ini");
    info.SetString("qfiledlg.fz.filter", filter.c_str());
    char small[16];
    QFileDlg("fuzz", &info, "fz", small, sizeof(small));
    if (strlen(small) >= sizeof(small))
        __builtin_trap();
    QFileDlgSetProc(nullptr);
    return 0;
}
