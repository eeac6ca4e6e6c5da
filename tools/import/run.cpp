// The command line of lacquer-import: lacquer-import IN OUT.kmf
#include "import.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Some readers of the import library can loop for ever on a damaged file; the tool gives up
// after this long rather than hang a build script. Nothing has been written at that point.
const unsigned READ_TIME_LIMIT_S = 300;

void GiveUp(int)
{
    static const char text[] = "lacquer-import: gave up: reading the model took longer than 300 seconds "
                               "(the file is probably damaged)\n";
    ssize_t n = write(2, text, sizeof text - 1);
    (void)n;
    _exit(1);
}

void SplitOut(const std::string &out, ImportOptions &o)
{
    size_t cut = out.find_last_of('/');
    o.outDir = cut == std::string::npos ? std::string(".") : out.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? out : out.substr(cut + 1);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".kmf") == 0)
        name.resize(name.size() - 4);
    o.outStem = name;
}

} // namespace

int RunImport(int argc, const char *const *argv, std::string &report, std::string &problems)
{
    if (argc != 3 || !argv[1][0] || !argv[2][0])
    {
        problems = "usage: lacquer-import IN OUT.kmf\n"
                   "  converts a model (OBJ, glTF 2, FBX, Collada, 3DS, ...) into OUT.kmf and writes its\n"
                   "  shaders to OUT.shd beside it\n";
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(in, ec))
    {
        problems = "lacquer-import: cannot read '" + in + "': no such file\n";
        return 1;
    }
    ImportOptions options;
    std::string inDir = std::filesystem::path(in).parent_path().string();
    options.sourceDir = inDir.empty() ? "." : inDir;
    SplitOut(out, options);

    ImportedModel model;
    std::string error;
    struct sigaction give{}, old{};
    give.sa_handler = GiveUp;
    sigaction(SIGALRM, &give, &old);
    alarm(READ_TIME_LIMIT_S);
    bool converted = ImportModelFile(in.c_str(), options, model, error);
    alarm(0);
    sigaction(SIGALRM, &old, nullptr);
    if (!converted)
    {
        problems = "lacquer-import: cannot convert '" + in + "': " + error + "\n";
        return 1;
    }
    if (!WriteImportedModel(model, out, error))
    {
        problems = "lacquer-import: " + error + "\n";
        return 1;
    }
    const ImportStats &s = model.stats;
    report = "Converted '" + in + "': " + std::to_string(s.meshes) + " meshes, " + std::to_string(s.geobs) +
             " geobs, " + std::to_string(s.vertices) + " vertices, " + std::to_string(s.triangles) + " triangles, " +
             std::to_string(s.materials) + " materials\n";
    report += "Wrote '" + out + "' and '" + ImportShaderPath(out) + "'";
    for (const ImportedFile &f : model.files)
        report += ", '" + f.name + "'";
    report += "\n";
    if (s.skippedFaces > 0)
        report += "Skipped " + std::to_string(s.skippedFaces) + " points and lines\n";
    for (const std::string &n : model.notes)
        report += "Note: " + n + "\n";
    return 0;
}
