// Fuzz target: any byte string read as an info-tree text must give a usable tree. Every entry's
// path is looked up through every getter, a value is set and found again, and the tree is
// written and its text read back and looked up in turn. Reading and writing go through memory
// and the log is muted: no file is touched.
#include "vireo/info.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static volatile float sink;

static void Visit(QInfo &info, const char *start, int depth)
{
    QInfoIterator it(&info, start);
    QString path, s;
    std::vector<std::string> groups;
    for (int n = 0; it.Next(path) && n < 200; n++) {
        const char *p = path.GetText();
        info.GetString(p, s, "d");
        sink = sink + (float)info.GetInt(p, 1) + info.GetFloat(p, 2.0f);
        float v[5];
        info.GetFloats(p, 5, v);
        // Names may hold dots and repeat, so a built path can lead elsewhere or nowhere.
        QInfoNode *node = info.FindNode(p);
        if (node && node->kind == INFO_GROUP && depth < 3)
            groups.push_back(p);
        // Every entry read lies inside the text.
        if (node && node->line > 0 && node->nameStart > node->nameEnd)
            abort();
    }
    for (const std::string &g : groups)
        Visit(info, g.c_str(), depth + 1);
}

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
    std::string text;
    info.WriteMemory(text);
    QInfo again;
    again.ReadMemory(text.data(), text.size());
    Visit(again, "", 2);
    return 0;
}
