// The settings and the shader file are found relative to the current folder; the program's
// own files are found relative to its executable, so an installed or unpacked tree works
// wherever it is put (no build paths are compiled in).
#include "work_folder.h"

#include "open_paths.h"

#include "vireo/info.h"
#include "vireo/log.h"
#include "vireo/platform/platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const char *const SETTINGS = "lacquer.ini";

bool HasSettings(const fs::path &folder)
{
    std::error_code ec;
    return fs::is_regular_file(folder / SETTINGS, ec);
}

// Whether a file can be made in the folder: tried, since permission bits do not say whose they
// are (a root-owned tree shows writable bits to everyone).
bool CanWriteIn(const fs::path &folder)
{
    fs::path probe = folder / ".lacquer-write-probe";
    bool ok = std::ofstream(probe).good();
    std::error_code ec;
    fs::remove(probe, ec);
    return ok;
}

} // namespace

std::string FindSampleFolder(const std::string &exePath)
{
    if (exePath.empty())
        return std::string();
    // Resolved by name, not through the file system: "bin/.." is the tree's top even where
    // bin is a link to elsewhere.
    const fs::path dir = fs::path(exePath).parent_path();
    const fs::path candidates[] = {dir / "sample", dir / ".." / "share" / "lacquer" / "sample"};
    for (const fs::path &c : candidates)
        if (HasSettings(c.lexically_normal()))
            return c.lexically_normal().string();
    return std::string();
}

std::string UserDataFolder()
{
    fs::path base;
#ifdef _WIN32
    if (const char *local = getenv("LOCALAPPDATA"))
        base = local;
#else
    if (const char *data = getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char *home = getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
#endif
    if (base.empty())
        return std::string();
    return (base / "lacquer").string();
}

std::string UserSampleFolder()
{
    const std::string data = UserDataFolder();
    return data.empty() ? data : (fs::path(data) / "sample").string();
}

std::string SampleToEnter()
{
    char exe[4096];
    if (QFileExists(SETTINGS) || !plat::ExecutablePath(exe, sizeof exe))
        return std::string();
    return FindSampleFolder(exe);
}

std::string SampleWorkFolder()
{
    std::string sample = SampleToEnter();
    if (sample.empty())
        return sample;
    std::string folder = sample;
    if (!CanWriteIn(sample)) {
        folder = UserSampleFolder();
        std::error_code ec;
        if (!folder.empty() && !HasSettings(folder)) {
            fs::create_directories(folder, ec);
            fs::copy(sample, folder, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
            if (ec)
                QWarn("Can't copy the sample '%s' to '%s': %s", sample.c_str(), folder.c_str(), ec.message().c_str());
        }
        if (folder.empty() || !HasSettings(folder))
            folder = sample; // read-only, but the model and its shaders still show
    }
    return folder;
}

bool ResolveStartFiles(const std::vector<std::string> &paths, OpenPaths &out, std::string &error)
{
    char cwd[4096];
    if (!plat::GetCwd(cwd, sizeof cwd)) {
        error = "can't read the current folder";
        return false;
    }
    std::vector<std::string> given = paths;
    if (given.empty()) {
        std::string sample = SampleWorkFolder();
        if (!sample.empty())
            given.push_back(sample);
    }
    return ResolveOpenPaths(given, cwd, out, error);
}

bool EnterModFolder(const OpenPaths &files)
{
    if (files.modFolder.empty() || plat::ChDir(files.modFolder.c_str())) {
        QDebug("Working in the folder '%s'\n", files.modFolder.c_str());
        return true;
    }
    QWarn("Can't enter the folder '%s'", files.modFolder.c_str());
    return false;
}
