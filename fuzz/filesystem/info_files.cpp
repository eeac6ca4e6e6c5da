// The info-tree fuzz target as it ran while the reader took only files: the input is written to a
// file and read by name, the tree is written to a second file and read back, and the reader's
// warnings go to the log file. Kept to measure fuzz_info against it (scripts/fuzz-speed); it does
// the same lookups per input as fuzz_info.
#include "../info_visit.h"

#include <cstdint>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Files go to a RAM-backed directory: the writer syncs each file, which is slow on a disk.
static std::string WorkDir()
{
    std::string dir = "/tmp";
    if (access("/dev/shm", W_OK) == 0)
        dir = "/dev/shm";
    dir += "/fuzz_info_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    static std::string made = dir;
    atexit([] { rmdir(made.c_str()); });
    return dir;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::string dir = WorkDir();
    // Work inside that directory (the reader's warnings go to QLOG.txt in the current one), and
    // come back afterwards: the fuzzer reads its corpus by relative names.
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (home < 0 || chdir(dir.c_str()) != 0)
        abort();
    const char *in = "in.ini";
    FILE *f = fopen(in, "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);

    {
        QInfo info(in);
        Visit(info, "", 0);
        info.SetString("fuzz.added", "1");
        if (!info.Write("out.ini"))
            abort();
        QInfo again("out.ini");
        Visit(again, "", 2);
    }
    remove(in);
    remove("out.ini");
    remove("QLOG.txt");
    remove("QLOG_OLD.txt");
    if (fchdir(home) != 0)
        abort();
    close(home);
    return 0;
}
