// Fuzz target: what the editor opens for the paths of a command line, in a small mod whose
// lacquer.ini the input writes. The input is the settings' text, a line "--", then up to three
// paths, one a line. Every answer is the same twice; a refusal says why; an accepted start works
// in an absolute folder that exists, and a shader file found on disk is one there.
#include "core/open_paths.h"

#include "vireo/info.h"
#include "vireo/pathname.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string root;

void RemoveTree()
{
    std::error_code ec;
    fs::remove_all(fs::path(root), ec);
}

// The mod: lacquer.ini (written by each input), models/car.kmf, models/edit.shd, models/paint.kmf
// with paint.shd beside it, and a loose shader file outside the mod; removed at the end.
const std::string &Tree()
{
    if (root.empty()) {
        std::error_code ec;
        atexit(RemoveTree);
        root = (fs::temp_directory_path(ec) / ("lacquer_fuzz_open_" + std::to_string((long)getpid()))).string();
        for (const char *f : {"mod/models/car.kmf", "mod/models/edit.shd", "mod/models/paint.kmf",
                              "mod/models/paint.shd", "loose/x.shd", "note.txt"}) {
            fs::create_directories(fs::path(root + "/" + f).parent_path(), ec);
            std::ofstream(root + "/" + f) << "";
        }
    }
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    const size_t cut = text.find("\n--\n");
    const std::string ini = text.substr(0, cut);
    std::vector<std::string> paths;
    if (cut != std::string::npos) {
        std::string rest = text.substr(cut + 4);
        for (size_t at = 0; at <= rest.size() && paths.size() < 3;) {
            size_t end = rest.find('\n', at);
            if (end == std::string::npos)
                end = rest.size();
            paths.push_back(std::string(rest.c_str() + at, rest.c_str() + end).c_str());
            at = end + 1;
        }
    }
    const std::string &root = Tree();
    std::ofstream(root + "/mod/lacquer.ini", std::ios::binary) << ini;

    OpenPaths a, b;
    std::string whyA, whyB;
    const bool ok = ResolveOpenPaths(paths, root, a, whyA);
    if (ResolveOpenPaths(paths, root, b, whyB) != ok || whyA != whyB || a.modFolder != b.modFolder ||
        a.model != b.model || a.shaderFile != b.shaderFile || a.settingsFile != b.settingsFile)
        abort();
    if (!ok) {
        if (whyA.empty())
            abort();
        return 0;
    }
    std::error_code ec;
    if (!QIsAbsolutePath(a.modFolder.c_str()) || !fs::is_directory(fs::path(a.modFolder), ec))
        abort();
    if (!a.settingsFile.empty() && a.settingsFile != a.modFolder + "/lacquer.ini")
        abort();
    // A shader file named on the line is one that exists, seen from the mod folder.
    for (const std::string &p : paths) {
        const std::string name = QFileNamePart(p.c_str());
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".shd") == 0) {
            const std::string shaders =
                QIsAbsolutePath(a.shaderFile.c_str()) ? a.shaderFile : a.modFolder + "/" + a.shaderFile;
            if (!fs::is_regular_file(fs::path(shaders), ec))
                abort();
        }
    }
    return 0;
}
