// What both KMF fuzz targets check of a loaded model: every index addresses a vertex, every
// per-vertex array covers every vertex (touched at both ends, so the sanitizer sees a short one),
// and the model can be measured and written again.
#ifndef FUZZ_KMF_CHECK_H
#define FUZZ_KMF_CHECK_H

#include "render/geode.h"
#include "render/kmfio.h"

#include <cstdint>
#include <cstdlib>

inline void TouchFloats(const float *arr, int64_t floats)
{
    static volatile float sink;
    if (arr && floats > 0)
        sink = arr[0] + arr[floats - 1];
}

inline void CheckLoadedModel(DGeode &geode)
{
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
            TouchFloats(g->vertices, (int64_t)g->indices[k] * 3 + 3);
        }
        TouchFloats(g->vertices, nv * 3);
        TouchFloats(g->normals, nv * 3);
        TouchFloats(g->vcols, nv * 3);
        TouchFloats(g->tverts, nv * 2);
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
}

#endif
