// Fuzz target: the editor's command line. The input is split at NUL bytes into arguments; any
// command line either parses into options that hold their documented ranges, or is refused
// with a message.
#include "viewoptions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args{"lacquer"};
    std::string cur;
    for (size_t i = 0; i < size && args.size() < 64; i++) {
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += (char)data[i];
        }
    }
    if (!cur.empty())
        args.push_back(cur);
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());

    EditorOptions opt;
    std::string error;
    if (!ParseEditorOptions((int)argv.size(), argv.data(), opt, error)) {
        if (error.empty())
            abort();
        return 0;
    }
    if (!error.empty() || opt.layer < -1 || opt.layer > EDITOR_MAX_LAYER_ARG)
        abort();
    for (float a : opt.angles)
        if (!std::isfinite(a))
            abort();
    // A sheet is never asked for together with a picture of the view or its choices.
    if (!opt.sheetPath.empty() && (!opt.renderPath.empty() || opt.layer >= 0 || !opt.shader.empty()))
        abort();
    return 0;
}
