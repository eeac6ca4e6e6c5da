#include "import_open.h"

#include "vireo/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// How long a conversion may take before it is stopped: generous, a large model takes seconds.
const uint32_t kImportTimeoutMs = 120000;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// The importer's last line that says what went wrong ("lacquer-import: cannot ..."), else its
// whole output trimmed.
std::string ImporterMessage(const std::string &output)
{
    std::string text = output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    size_t at = text.rfind("lacquer-import: ");
    if (at != std::string::npos)
        text = text.substr(at + 16);
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

bool IsInterchangeModel(const std::string &path)
{
    static const char *const kExtensions[] = {".obj", ".gltf", ".glb", ".fbx", ".dae", ".3ds", ".ply", ".stl",
                                              ".off", ".x",    ".ase", ".lwo", ".lws", ".ms3d", ".md2", ".md3",
                                              ".md5mesh", ".smd", ".ac", ".blend", ".b3d", ".q3o", ".ter", ".nff",
                                              ".xgl", ".zgl", ".irrmesh", ".ogex", ".3mf", ".cob", ".raw"};
    std::string ext = Lower(fs::path(path).extension().string());
    for (const char *e : kExtensions)
        if (ext == e)
            return true;
    return false;
}

std::string FindImporter(const std::string &exePath)
{
    if (exePath.empty())
        return std::string();
#ifdef _WIN32
    const char *name = "lacquer-import.exe";
#else
    const char *name = "lacquer-import";
#endif
    const fs::path dir = fs::path(exePath).parent_path();
    const fs::path candidates[] = {dir / name, dir / ".." / "tools" / "import" / name};
    std::error_code ec;
    for (const fs::path &c : candidates)
        if (fs::is_regular_file(c, ec))
            return c.lexically_normal().string();
    return std::string();
}

bool ImportForEditing(const std::string &importer, const std::string &source, const std::string &workRoot,
                      ImportedForEditing &out, std::string &error)
{
    out = ImportedForEditing();
    std::error_code ec;
    if (importer.empty()) {
        error = "can't convert it: lacquer-import is not installed beside the editor";
        return false;
    }
    if (!fs::is_regular_file(source, ec)) {
        error = "can't read it: no such file";
        return false;
    }
    fs::create_directories(workRoot, ec);
    // A folder of its own per conversion: the same model opened twice gets two.
    std::string stem = fs::path(source).stem().string();
    if (stem.empty())
        stem = "model";
    fs::path folder;
    for (int n = 1; n < 1000; n++) {
        fs::path candidate = fs::path(workRoot) / (stem + (n > 1 ? "-" + std::to_string(n) : std::string()));
        if (fs::create_directory(candidate, ec) && !ec) {
            folder = candidate;
            break;
        }
    }
    if (folder.empty()) {
        error = "can't make a folder for the converted model in " + workRoot;
        return false;
    }
    const fs::path model = folder / (stem + ".kmf");
    plat::ProgramResult run = plat::RunProgram({importer, source, model.string()}, kImportTimeoutMs);
    if (run.status != 0 || !fs::is_regular_file(model, ec)) {
        error = !run.failure.empty() ? run.failure : ImporterMessage(run.output);
        if (error.empty())
            error = "lacquer-import failed (status " + std::to_string(run.status) + ")";
        fs::remove_all(folder, ec);
        return false;
    }
    out.folder = folder.string();
    out.model = model.string();
    out.shader = (folder / (stem + ".shd")).string();
    out.report = run.output;
    return true;
}

std::string ImportedTitle(const std::string &source)
{
    return fs::path(source).filename().string() + " (imported, not saved)";
}
