// The command line of lacquer-import: lacquer-import IN OUT.kmf
//
// The model is read and converted in a child process: some readers of the import library crash
// or loop for ever on damaged files, and the tool must answer with a message and a status
// rather than die or hang a build script. The child writes the files itself (temporaries
// renamed at the end), so a child that dies while reading leaves nothing behind.
#include "import.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#ifndef _WIN32
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// The sanitizers reserve terabytes of address space for their shadow memory: an address-space
// limit would stop them from starting, so there only the parent's watch of the child's resident
// memory bounds it.
#if defined(__SANITIZE_ADDRESS__)
#define IMPORT_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define IMPORT_SANITIZED 1
#endif
#endif

namespace {

const char *const USAGE = "usage: lacquer-import [--keep-origin] IN OUT.kmf\n"
                          "  converts a model (OBJ, glTF 2, FBX, Collada, 3DS, ...) into OUT.kmf and writes its\n"
                          "  shaders to OUT.shd beside it; the model is centred on its bounds unless\n"
                          "  --keep-origin is given\n";

#ifndef _WIN32
// Set in the child when an allocation failed: the reader's refusal is then for want of memory.
bool outOfMemory = false;

void OnNoMemory()
{
    outOfMemory = true;
    std::set_new_handler(nullptr);
    throw std::bad_alloc();
}

std::string MemoryMessage(const std::string &in, uint64_t limit)
{
    return "lacquer-import: cannot read '" + in + "': it needs more than " + std::to_string(limit >> 20) +
           " MB of memory (the file is probably damaged)\n";
}

// The resident memory of a process in bytes, 0 when it cannot be read.
uint64_t ResidentBytes(pid_t pid)
{
    std::string name = "/proc/" + std::to_string(pid) + "/statm";
    FILE *f = fopen(name.c_str(), "r");
    if (!f)
        return 0;
    unsigned long long size = 0, resident = 0;
    int got = fscanf(f, "%llu %llu", &size, &resident);
    fclose(f);
    long page = sysconf(_SC_PAGESIZE);
    return got == 2 && page > 0 ? (uint64_t)resident * (uint64_t)page : 0;
}

#endif

void SplitOut(const std::string &out, ImportOptions &o)
{
    size_t cut = out.find_last_of('/');
    o.outDir = cut == std::string::npos ? std::string(".") : out.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? out : out.substr(cut + 1);
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".kmf") == 0)
        name.resize(name.size() - 4);
    o.outStem = name;
}

// Reads, converts and writes; the exit status and texts of RunImport.
int ConvertAndWrite(const std::string &in, const std::string &out, ImportOptions options, std::string &report,
                    std::string &problems)
{
    std::string inDir = std::filesystem::path(in).parent_path().string();
    options.sourceDir = inDir.empty() ? "." : inDir;
    SplitOut(out, options);

    ImportedModel model;
    std::string error;
    if (!ImportModelFile(in.c_str(), options, model, error))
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
    const float *m = model.moved;
    if (m[0] != 0 || m[1] != 0 || m[2] != 0)
    {
        char line[160];
        snprintf(line, sizeof line,
                 "Centred the model on its bounds: moved by (%g, %g, %g); --keep-origin keeps the source's "
                 "origin\n",
                 m[0], m[1], m[2]);
        report += line;
    }
    if (s.skippedFaces > 0)
        report += "Skipped " + std::to_string(s.skippedFaces) + " points and lines\n";
    for (const std::string &n : model.notes)
        report += "Note: " + n + "\n";
    return 0;
}

#ifndef _WIN32
void WriteAll(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size())
    {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += (size_t)n;
    }
}
#endif

} // namespace

uint64_t ImportMemoryLimit(uint64_t fileSize)
{
    // A gigabyte and 64 bytes of model data for each byte of the file (text formats take less,
    // compressed ones more), within three quarters of the machine's memory.
    uint64_t limit = ((uint64_t)1 << 30) + (fileSize < ((uint64_t)1 << 36) ? fileSize * 64 : ((uint64_t)1 << 42));
#ifndef _WIN32
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
    {
        uint64_t most = (uint64_t)pages * (uint64_t)page / 4 * 3;
        if (limit > most)
            limit = most > ((uint64_t)1 << 30) ? most : ((uint64_t)1 << 30);
    }
#endif
    return limit;
}

int RunImport(int argc, const char *const *argv, std::string &report, std::string &problems, unsigned timeLimitS,
              uint64_t memoryLimit)
{
    ImportOptions options;
    std::vector<std::string> names;
    for (int i = 1; i < argc; i++)
    {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg == "--help" || arg == "-h")
        {
            report = USAGE;
            return 0;
        }
        if (arg == "--keep-origin")
            options.keepOrigin = true;
        else if (arg.size() > 1 && arg[0] == '-')
        {
            problems = "lacquer-import: unknown option '" + arg + "'\n" + USAGE;
            return 2;
        }
        else
            names.push_back(arg);
    }
    if (names.size() != 2 || names[0].empty() || names[1].empty())
    {
        problems = USAGE;
        return 2;
    }
    const std::string in = names[0], out = names[1];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(in, ec))
    {
        problems = "lacquer-import: cannot read '" + in + "': no such file\n";
        return 1;
    }
    if (memoryLimit == 0)
    {
        uintmax_t size = std::filesystem::file_size(in, ec);
        memoryLimit = ImportMemoryLimit(ec ? 0 : (uint64_t)size);
    }

#ifdef _WIN32
    // Windows has no fork: the model is read in this process, without the guard against
    // readers that crash or loop.
    (void)timeLimitS;
    (void)memoryLimit;
    return ConvertAndWrite(in, out, options, report, problems);
#else
    int fds[2];
    if (pipe(fds) != 0)
        return ConvertAndWrite(in, out, options, report, problems);
    pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return ConvertAndWrite(in, out, options, report, problems);
    }
    if (pid == 0)
    {
        close(fds[0]);
        // A count in a damaged file can make a reader grow without end: past the limit an
        // allocation fails and the reader refuses the file instead of taking the machine's memory.
#ifndef IMPORT_SANITIZED
        struct rlimit limit = {(rlim_t)memoryLimit, (rlim_t)memoryLimit};
        setrlimit(RLIMIT_AS, &limit);
#endif
        std::set_new_handler(OnNoMemory);
        std::string r, p;
        int status = 1;
        try
        {
            status = ConvertAndWrite(in, out, options, r, p);
        }
        catch (const std::bad_alloc &)
        {
            outOfMemory = true;
        }
        if (outOfMemory && status != 0)
        {
            r.clear();
            p = MemoryMessage(in, memoryLimit);
            status = 1;
        }
        WriteAll(fds[1], r + '\0' + p);
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);

    // The child's texts, until it closes its end, the time is up or it uses too much memory.
    std::string message;
    bool timedOut = false, tooLarge = false;
    const int64_t limitMs = (int64_t)timeLimitS * 1000;
    int64_t waitedMs = 0;
    for (;;)
    {
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0)
        {
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            message.append(buf, (size_t)n);
            continue;
        }
        waitedMs += 100;
        if (ResidentBytes(pid) > memoryLimit)
            tooLarge = true;
        else if (waitedMs >= limitMs)
            timedOut = true;
        if (tooLarge || timedOut)
        {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR)
    {
    }

    size_t cut = message.find('\0');
    if (tooLarge)
    {
        problems = MemoryMessage(in, memoryLimit);
        return 1;
    }
    if (timedOut)
    {
        problems = "lacquer-import: cannot convert '" + in + "': reading it took more than " +
                   std::to_string(timeLimitS) + " s (the file is probably damaged)\n";
        return 1;
    }
    if (cut == std::string::npos || !WIFEXITED(ws))
    {
        problems = "lacquer-import: cannot convert '" + in + "': the model reader crashed on it (the file is damaged)\n";
        return 1;
    }
    report = message.substr(0, cut);
    problems = message.substr(cut + 1);
    return WEXITSTATUS(ws);
#endif
}
