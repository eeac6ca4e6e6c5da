// The command line of lacquer-import: lacquer-import IN OUT.kmf
//
// The model is read and converted in a child process: some readers of the import library crash
// or loop for ever on damaged files, and the tool must answer with a message and a status
// rather than die or hang a build script. The child writes the files itself (temporaries
// renamed at the end), so a child that dies while reading leaves nothing behind.
#include "import.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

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
int ConvertAndWrite(const std::string &in, const std::string &out, std::string &report, std::string &problems)
{
    ImportOptions options;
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

int RunImport(int argc, const char *const *argv, std::string &report, std::string &problems, unsigned timeLimitS)
{
    if (argc != 3 || !argv[1][0] || !argv[2][0])
    {
        problems = "usage: lacquer-import IN OUT.kmf\n"
                   "  converts a model (OBJ, glTF 2, FBX, Collada, 3DS, ...) into OUT.kmf and writes its\n"
                   "  shaders to OUT.shd beside it\n";
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(in, ec))
    {
        problems = "lacquer-import: cannot read '" + in + "': no such file\n";
        return 1;
    }

#ifdef _WIN32
    // Windows has no fork: the model is read in this process, without the guard against
    // readers that crash or loop.
    (void)timeLimitS;
    return ConvertAndWrite(in, out, report, problems);
#else
    int fds[2];
    if (pipe(fds) != 0)
        return ConvertAndWrite(in, out, report, problems);
    pid_t pid = fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return ConvertAndWrite(in, out, report, problems);
    }
    if (pid == 0)
    {
        close(fds[0]);
        std::string r, p;
        int status = ConvertAndWrite(in, out, r, p);
        WriteAll(fds[1], r + '\0' + p);
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);

    // The child's texts, until it closes its end or the time is up.
    std::string message;
    bool timedOut = false;
    const int64_t limitMs = (int64_t)timeLimitS * 1000;
    int64_t waitedMs = 0;
    for (;;)
    {
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, 200);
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
        waitedMs += 200;
        if (waitedMs >= limitMs)
        {
            timedOut = true;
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
