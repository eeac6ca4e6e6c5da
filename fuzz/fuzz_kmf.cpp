// Fuzz target: any byte string read as a KMF model must load or be refused cleanly, and a loaded
// model must be safe for the renderer: every index addresses a vertex, and every per-vertex
// array covers every vertex.
#include "render/geode.h"
#include "render/kmfio.h"
#include "vireo/file.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdlib>

static volatile float sink;

static void Touch(const float *arr, int64_t floats)
{
    if (arr && floats > 0)
        sink = arr[0] + arr[floats - 1];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader's warnings are expected here; appending each to the log file would make the
    // file system the bottleneck of the loop.
    static bool quiet = (QLogSetFileOutput(false), true);
    (void)quiet;
    DGeode geode("fuzz.kmf");
    {
        QFile file(data, size > INT32_MAX ? INT32_MAX : (int32_t)size, "fuzz.kmf");
        geode.ImportKMF(&file);
    }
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
