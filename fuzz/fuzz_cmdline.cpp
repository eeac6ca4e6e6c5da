// Fuzz target: any argument list (the input split at zero bytes) parses to a consistent result:
// refused with a reason, or a mode with exactly the files it takes; the same every time.
#include "cmdline.h"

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
        a.error != b.error)
        abort();
    if (ok != a.error.empty())
        abort();
    if (ok && (a.mode == CommandLine::CHECK) == a.files.empty())
        abort();
    if (ok && a.mode != CommandLine::CHECK && !a.files.empty())
        abort();
    if (CommandLineUsage("lacquer").empty())
        abort();
    return 0;
}
