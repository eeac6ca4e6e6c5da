// Replays every file of the given directories (or the given files) through the fuzz target,
// so the seed corpus runs in ordinary test builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// Reads each file named on the command line, or found directly inside a named directory, into
// memory and passes it to this entry point, which the linked target defines. All inputs share one
// process, so an abort in the target ends the whole run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static bool ReplayFile(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) {
        fprintf(stderr, "replay: can't open %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        data.insert(data.end(), buf, buf + n);
    fclose(f);
    // An empty file still runs the target, with a null pointer and size 0.
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

int main(int argc, char **argv)
{
    int count = 0;
    for (int i = 1; i < argc; i++) {
        struct stat st;
        if (stat(argv[i], &st) != 0) {
            fprintf(stderr, "replay: no such corpus %s\n", argv[i]);
            return 1;
        }
        if (!S_ISDIR(st.st_mode)) {
            count += ReplayFile(argv[i]);
            continue;
        }
        DIR *dir = opendir(argv[i]);
        if (!dir)
            return 1;
        while (struct dirent *e = readdir(dir)) {
            // Skips "." and ".." along with hidden files.
            if (e->d_name[0] == '.')
                continue;
            if (!ReplayFile(std::string(argv[i]) + "/" + e->d_name))
                return 1;
            count++;
        }
        closedir(dir);
    }
    printf("replayed %d inputs\n", count);
    // A run that replayed nothing fails, so an empty corpus can't pass unnoticed.
    return count > 0 ? 0 : 1;
}
