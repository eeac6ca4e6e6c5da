// Fuzz target: any byte string read as an info-tree text must give a usable tree. Every entry's
// path is looked up through every getter, a value is set and found again, and the tree is
// written and its text read back and looked up in turn. Reading and writing go through memory
// and the log is muted: no file is touched.
#include "info_visit.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader's warnings would go to the log file and the terminal: fuzzing stays off both.
    static bool quiet = (QLogSetFileOutput(false), QLogSetTerminalOutput(false), true);
    (void)quiet;
    QInfo info;
    info.ReadMemory((const char *)data, size);
    Visit(info, "", 0);
    if (info.SetString("fuzz.added", "1") && info.GetInt("fuzz.added", 0) != 1 && !info.FindNode("fuzz")->ref)
        abort();
    // Changed, the tree made in memory has no file to go to: writing it writes nothing.
    if (!info.Write())
        abort();
    std::string text;
    info.WriteMemory(text);
    QInfo again;
    again.ReadMemory(text.data(), text.size());
    Visit(again, "", 2);
    return 0;
}
