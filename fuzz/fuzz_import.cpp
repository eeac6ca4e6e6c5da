// Fuzz target: a model file of one of the common formats, read from a file as lacquer-import reads
// it, must be converted or refused with a message; a converted model must be written and read back as the same KMF model
// (every index within its geob's vertices, at most 65535 vertices a geob).
// The first byte picks the format (OBJ, glTF 2 text or binary); the rest is the file.
#include "import.h"

#include "render/geode.h"
#include "vireo/file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const hints[] = {"obj", "gltf", "glb"};
    if (size < 2)
        return 0;
    const char *hint = hints[data[0] % (sizeof hints / sizeof hints[0])];
    static const std::string dir = [] {
        std::string d = "/tmp/fuzz_import_" + std::to_string(getpid());
        mkdir(d.c_str(), 0700);
        return d + "/";
    }();

    std::string in = dir + "in." + hint;
    {
        QFile file(in.c_str(), QFile::WRITE);
        if (!file.IsOpen() || file.Write(data + 1, (int)(size - 1)) != (int)(size - 1))
            abort();
    }
    ImportOptions options;
    options.outStem = "fuzz";
    ImportedModel model;
    std::string error;
    if (!ImportModelFile(in.c_str(), options, model, error))
    {
        if (error.empty())
            abort();
        return 0;
    }
    for (int i = 0; i < model.geode->GetGeobCount(); i++)
    {
        const DGeob *g = model.geode->GetGeob(i);
        if (g->vertexCount > IMPORT_MAX_GEOB_VERTICES || g->indexCount % 3 != 0)
            abort();
        for (int k = 0; k < g->indexCount; k++)
            if (g->indices[k] >= g->vertexCount)
                abort();
        if (g->materialIndex < 0 || g->materialIndex >= model.geode->GetMaterialCount())
            abort();
    }

    std::string kmf = dir + "fuzz.kmf";
    if (!WriteImportedModel(model, kmf, error))
        abort();
    DGeode back("fuzz.kmf");
    {
        QFile file(kmf.c_str(), QFile::READ);
        if (!back.ImportKMF(&file) || back.GetGeobCount() != model.geode->GetGeobCount() ||
            back.GetMaterialCount() != model.geode->GetMaterialCount())
            abort();
    }
    remove(kmf.c_str());
    remove(ImportShaderPath(kmf).c_str());
    for (const ImportedFile &f : model.files)
        remove((dir + f.name).c_str());
    return 0;
}
