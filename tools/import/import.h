// Model import: a model in one of the common interchange formats becomes a KMF model, the shader
// file that goes with it and the pictures the shaders need that exist nowhere else (pictures
// embedded in the source file, colour swatches for materials without a texture).
//
// The conversion works on memory only; WriteImportedModel puts everything on disk, each file
// written to a temporary and renamed, so a failure leaves no half-written file.
#ifndef TOOLS_IMPORT_IMPORT_H
#define TOOLS_IMPORT_IMPORT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DGeode;

// Largest vertex count of one geob: indices are 16 bits.
const int IMPORT_MAX_GEOB_VERTICES = 65535;

struct ImportOptions
{
    // Folder of the source file (texture paths in it are relative to it); empty when the source
    // came from memory, and then no texture file is looked for.
    std::string sourceDir;
    // Folder the model is written to; shader maps are relative to it.
    std::string outDir;
    // Output file name without folder and ".kmf"; names the extra pictures.
    std::string outStem;
    // Largest vertex count of one geob (lowered by tests to show splitting on small models).
    int maxGeobVertices = IMPORT_MAX_GEOB_VERTICES;
    // Keeps the source's origin; by default the model is moved so its bounds are centred on it.
    bool keepOrigin = false;
};

// A picture file written beside the model.
struct ImportedFile
{
    std::string name; // file name, no folder
    std::vector<uint8_t> data;
};

struct ImportStats
{
    int meshes = 0;    // placed source meshes with triangles (each placement counted)
    int geobs = 0;     // geobs written (more than meshes when a mesh is split)
    int vertices = 0;  // over all geobs
    int triangles = 0; // over all geobs
    int materials = 0;
    int skippedFaces = 0; // points and lines, which a KMF model cannot hold
};

struct ImportedModel
{
    ImportedModel();
    ~ImportedModel();

    std::unique_ptr<DGeode> geode;
    std::string shaderText;          // the ".shd" file
    std::vector<ImportedFile> files; // extra pictures
    std::vector<std::string> notes;  // things the user should know (textures not found, ...)
    ImportStats stats;
    float moved[3] = {0, 0, 0};      // added to every vertex to centre the model's bounds
};

// Reads a model file and converts it. False with a message in 'error' when the file cannot be
// read or holds nothing a KMF model can show.
bool ImportModelFile(const char *path, const ImportOptions &options, ImportedModel &model, std::string &error);

// The shader file's path for a model path: ".kmf" replaced by ".shd" (appended otherwise).
std::string ImportShaderPath(const std::string &kmfPath);

// Writes the model to kmfPath, its shader file beside it (ImportShaderPath) and the extra
// pictures into the same folder. Every file goes to a temporary first and all are renamed at
// the end; on failure nothing is left behind and 'error' says why.
bool WriteImportedModel(const ImportedModel &model, const std::string &kmfPath, std::string &error);

// The memory the reading child may use for a source file of the given size: enough for any
// model such a file can hold, far less than a damaged count in it could ask for.
uint64_t ImportMemoryLimit(uint64_t fileSize);

// The command line tool's whole run: converts IN to OUT.kmf (options before them) and puts the
// summary into 'report' and problems into 'problems'. Returns the exit status (0 done, 1
// refused, 2 usage). Reading runs in a child process: a reader that crashes gives a message, one
// still busy after timeLimitS seconds or using more than memoryLimit bytes (0: the
// ImportMemoryLimit of the file) is stopped with a message.
int RunImport(int argc, const char *const *argv, std::string &report, std::string &problems,
              unsigned timeLimitS = 300, uint64_t memoryLimit = 0);

#endif
