// The KMF fuzz target as it ran while the reader took only files: the input is written to a file
// and read by name, and the reader's warnings go to the log file. Kept to measure fuzz_kmf against
// it (scripts/fuzz-speed); it checks the loaded model the same way.
#include "../kmf_check.h"
#include "vireo/file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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
    CheckLoadedModel(geode);
    return 0;
}
