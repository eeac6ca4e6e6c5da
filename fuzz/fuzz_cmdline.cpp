// Fuzz target: any argument list (the input split at zero bytes) parses to a consistent result:
// refused with a reason, or a mode with only the files and view choices it takes, each within
// its documented range; the same every time.
#include "core/cmdline.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size && args.size() < 64; i++) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += (char)data[i];
    }
    std::vector<const char *> argv;
    for (const std::string &a : args)
        argv.push_back(a.c_str());

    CommandLine a, b;
    bool ok = ParseCommandLine((int)argv.size(), argv.data(), a);
    if (ParseCommandLine((int)argv.size(), argv.data(), b) != ok || a.mode != b.mode || a.files != b.files ||
        a.error != b.error || a.view.layer != b.view.layer || a.view.shader != b.view.shader)
        abort();
    if (ok != a.error.empty())
        abort();
    if (CommandLineUsage("lacquer").empty())
        abort();
    if (!ok)
        return 0;
    const EditorOptions &v = a.view;
    // A check needs files; the editor and the pictures may take paths; the others take none.
    if (a.mode == CommandLine::CHECK && a.files.empty())
        abort();
    if ((a.mode == CommandLine::HELP || a.mode == CommandLine::VERSION) && !a.files.empty())
        abort();
    if ((a.mode == CommandLine::RENDER) != !v.renderPath.empty() || (a.mode == CommandLine::SHEET) != !v.sheetPath.empty())
        abort();
    if (v.layer < -1 || v.layer > EDITOR_MAX_LAYER_ARG)
        abort();
    for (float angle : v.angles)
        if (!std::isfinite(angle))
            abort();
    // A sheet shows every shader and layer; a check draws nothing.
    if (a.mode == CommandLine::SHEET && (v.layer >= 0 || !v.shader.empty()))
        abort();
    if (a.mode == CommandLine::CHECK && (v.layer >= 0 || !v.shader.empty() || v.haveAngles))
        abort();
    return 0;
}
