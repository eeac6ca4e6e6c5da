// Fuzz target: any byte string read as a KMF model must load or be refused cleanly, and a loaded
// model must be safe for the renderer: every index addresses a vertex, and every per-vertex
// array covers every vertex.
#include "kmf_check.h"
#include "vireo/file.h"
#include "vireo/log.h"

#include <cstdint>
#include <cstdlib>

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
    CheckLoadedModel(geode);
    return 0;
}
