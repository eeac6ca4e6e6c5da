// The KMF fuzz target as it ran while the reader took only files: the input is written to a file
// and read by name, and the reader's warnings go to the log file. Kept to measure fuzz_kmf against
// it (scripts/fuzz-speed); it checks the loaded model the same way.
#include "render/geode.h"
#include "render/kmfio.h"
#include "vireo/file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static volatile float sink;

static void Touch(const float *arr, int64_t floats)
{
    if (arr && floats > 0)
        sink = arr[0] + arr[floats - 1];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string path = "/tmp/fuzz_kmf_" + std::to_string(getpid()) + ".kmf";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    DGeode geode("fuzz.kmf");
    {
        QFile file(path.c_str(), QFile::READ);
        geode.ImportKMF(&file);
    }
    remove(path.c_str());
    for (int i = 0; i < geode.GetGeobCount(); i++)
    {
        DGeob *g = geode.GetGeob(i);
        if (!g)
            continue;
        int64_t nv = g->vertexCount;
        for (int k = 0; k < g->indexCount; k++)
        {
            if (g->indices[k] >= nv && g->indices[k] != 0)
                abort();
            Touch(g->vertices, (int64_t)g->indices[k] * 3 + 3);
        }
        Touch(g->vertices, nv * 3);
        Touch(g->normals, nv * 3);
        Touch(g->vcols, nv * 3);
        Touch(g->tverts, nv * 2);
        g->GetMaterial(g->bursts > 0 ? g->burstMaterial[0] : 0);
    }
    DBox box;
    geode.GetBoundingBox(box);
    kmf::Writer w;
    for (int i = 0; i < geode.GetGeobCount(); i++)
        if (geode.GetGeob(i))
            geode.GetGeob(i)->WriteKMF(w);
    for (int i = 0; i < geode.GetMaterialCount(); i++)
        if (geode.GetMaterial(i))
            geode.GetMaterial(i)->WriteKMF(w);
    return 0;
}
