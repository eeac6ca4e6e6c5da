/*
 * Converts foreign models through a child program and later copies the result to where the user
 * saves it. ImportForEditing claims a fresh folder, runs the program that FindImporter located and
 * reports the paths; PlaceImported then takes that folder and model, plans the copies, checks them
 * for clashes and writes. The two agree on names by convention: the shader file has the model's
 * base name with .shd. Failures come back as false with a text in `error`, and filesystem calls
 * use error codes for their results.
 */
#include "import_open.h"

#include "document.h"

#include "vireo/platform/platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How long a conversion may take before it is stopped: generous, a large model takes seconds.
const uint32_t kImportTimeoutMs = 120000;

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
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
    // Searching from the end finds the last message; 16 is the length of the prefix.
    // "reading\nlacquer-import: cannot parse x\n" gives "cannot parse x".
    size_t at = text.rfind("lacquer-import: ");
    if (at != std::string::npos)
        text = text.substr(at + 16);
    // Without the prefix this leaves the first line of the output. The trailing line ends had to
    // go first, or output starting with the message would still be cut correctly but plain blank
    // lines would not count as empty.
    size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

bool IsInterchangeModel(const std::string &path)
{
    static const char *const kExtensions[] = {
        ".obj", ".gltf", ".glb",  ".fbx", ".dae",     ".3ds",     ".ply", ".stl", ".off",   ".x",   ".ase",
        ".lwo", ".lws",  ".ms3d", ".md2", ".md3",     ".md5mesh", ".smd", ".ac",  ".blend", ".b3d", ".q3o",
        ".ter", ".nff",  ".xgl",  ".zgl", ".irrmesh", ".ogex",    ".3mf", ".cob", ".raw"};
    // extension() keeps the dot and takes the last part only, so "Car.v2.OBJ" is compared as
    // ".obj" and the table's entries need their dots.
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
    // The order matters: a program beside the editor wins over one in the build tree. From
    // /b/editor/app the second candidate is /b/editor/../tools/import/lacquer-import, returned as
    // /b/tools/import/lacquer-import.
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
    // Cleared first, so a failed conversion can't leave the paths of an earlier one in `out`.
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
        // Creating the folder is also the test for a free name: create_directory answers false for
        // a folder already there, so no separate check can go stale in between. A source car.obj
        // gets "car", then "car-2", "car-3" and so on up to "car-999".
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
    // The arguments go as separate strings, the source before the model to write. The model keeps
    // the plain stem even in a numbered folder: "car-2/car.kmf".
    plat::ProgramResult run = plat::RunProgram({importer, source, model.string()}, kImportTimeoutMs);
    // A zero status is not enough; the model must also be on disk before the conversion counts as
    // done.
    if (run.status != 0 || !fs::is_regular_file(model, ec)) {
        // A failure reported by the runner comes before the importer's own words, and the bare
        // status is the last resort when both are empty.
        error = !run.failure.empty() ? run.failure : ImporterMessage(run.output);
        if (error.empty())
            error = "lacquer-import failed (status " + std::to_string(run.status) + ")";
        fs::remove_all(folder, ec);
        return false;
    }
    out.folder = folder.string();
    out.model = model.string();
    // Built from the stem without looking at the disk, so a caller can't take it as proof that the
    // file exists.
    out.shader = (folder / (stem + ".shd")).string();
    out.report = run.output;
    return true;
}

namespace {

// Whether two files hold the same bytes.
bool SameContents(const fs::path &a, const fs::path &b)
{
    // A file that can't be read counts as different, so PlaceImported refuses to save over it.
    std::string bytesA, bytesB, error;
    return ReadWholeFile(a.string(), bytesA, error) && ReadWholeFile(b.string(), bytesB, error) && bytesA == bytesB;
}

} // namespace

bool PlaceImported(const std::string &folder, const std::string &model, const std::string &modelPath,
                   std::string &shaderPath, std::string &error)
{
    std::error_code ec;
    const fs::path from(folder), target(modelPath);
    // A bare file name has no parent path, and an empty path would fail the folder check below;
    // "." stands for the current folder.
    const fs::path to = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const fs::path fromModel(model), fromShader = fs::path(model).replace_extension(".shd");
    const fs::path toShader = fs::path(target).replace_extension(".shd");
    if (!fs::is_directory(from, ec) || !fs::is_regular_file(fromModel, ec)) {
        error = "the converted model is gone from " + folder;
        return false;
    }
    if (!fs::is_directory(to, ec)) {
        error = "no such folder: " + to.string();
        return false;
    }
    // That folder goes once the conversion is saved.
    if (fs::equivalent(from, to, ec)) {
        error = "that is the editor's own folder for the conversion; choose another folder";
        return false;
    }
    // What goes where: the model and its shader file under their new names, the rest as it is.
    std::vector<std::pair<fs::path, fs::path>> copies;
    // The body reuses ec, but increment sets it anew before the condition looks at it. A failed
    // lookup on one file therefore doesn't end the walk, while a failed step does and is reported
    // after the loop.
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path src = it->path();
        // The editor worked in the folder: its log and the backup of the shader file it saved
        // there are no part of the car.
        const std::string name = src.filename().string();
        if (name == "QLOG.txt" || name == "QLOG_OLD.txt" || src.extension() == ".bak")
            continue;
        // With the folder /w/car and the target /mods/bus.kmf, /w/car/tex/a.png goes to
        // /mods/tex/a.png, car.kmf to /mods/bus.kmf and car.shd to /mods/bus.shd.
        fs::path dst = to / src.lexically_relative(from);
        if (fs::equivalent(src, fromModel, ec))
            dst = target;
        else if (fs::exists(fromShader, ec) && fs::equivalent(src, fromShader, ec))
            dst = toShader;
        copies.push_back({src, dst});
    }
    if (ec) {
        error = "can't read " + folder + ": " + ec.message();
        return false;
    }
    // The whole plan is checked before the first write, so a clash leaves the target folder
    // untouched. The target model is exempt, and files with equal bytes are no clash.
    std::string clashes;
    for (const auto &c : copies)
        if (c.second != target && fs::exists(c.second, ec) && !SameContents(c.first, c.second))
            clashes += (clashes.empty() ? "" : ", ") + c.second.filename().string();
    if (!clashes.empty()) {
        error = "the folder holds other files of the same names (" + clashes + "); choose another folder";
        return false;
    }
    // The model last: a failure before it leaves a model the user had there as it was.
    std::stable_partition(copies.begin(), copies.end(), [&](const auto &c) { return c.second != target; });
    std::vector<fs::path> written;
    for (const auto &c : copies) {
        if (fs::exists(c.second, ec) && c.second != target)
            continue; // the same picture is there already
        fs::create_directories(c.second.parent_path(), ec);
        fs::copy_file(c.first, c.second, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            // The message is built before the clean-up because removing files overwrites ec.
            error = "can't write " + c.second.string() + ": " + ec.message();
            // The list holds what this call copied; files found already there were skipped above
            // and so are not removed.
            for (const fs::path &w : written)
                fs::remove(w, ec);
            return false;
        }
        written.push_back(c.second);
    }
    shaderPath = toShader.string();
    return true;
}

std::string ImportedTitle(const std::string &source)
{
    return fs::path(source).filename().string() + " (imported, not saved)";
}
