// Live reload delay of the editor on the sample content (run under an X server, e.g.
// xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/bench_reload [saves]): files are saved
// the way editors save them (a new file renamed over the old one) and the time from the rename
// to the program's log line for the first presented frame that shows the change is measured
// (the log is read every millisecond). Printed beside it: the program's own time from seeing
// the change to that frame, its loading time, and the time that frame took to paint, which is
// the reference: a change cannot show sooner than the frame that draws it. Goal: 250 ms.
#include "bench_gl.h"
#include "support/testfs.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using testfs::ReadFile;
using testfs::SolidTGA;

struct Figures
{
    std::vector<double> total, seen, load, frame;
};

double Max(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Saves the file and waits for the program's line about it; false after 5 s without one.
bool Measure(const std::string &log, const std::string &path, const std::string &name, const std::string &data,
             Figures &f)
{
    const size_t from = ReadFile(log).size();
    const Clock::time_point t0 = Clock::now();
    if (!testfs::SaveRenamed(path, data))
        return false;
    const std::string key = name + "' shown ";
    while (Clock::now() - t0 < std::chrono::seconds(5)) {
        std::string text = ReadFile(log);
        size_t at = text.size() > from ? text.find(key, from) : std::string::npos;
        size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            f.total.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            unsigned seen = 0, load = 0;
            int frame = 0;
            if (sscanf(text.c_str() + at + key.size(),
                       "%u ms after its change was seen (loading took %u ms, the frame %d ms)", &seen, &load,
                       &frame) == 3) {
                f.seen.push_back(seen);
                f.load.push_back(load);
                f.frame.push_back(frame);
            }
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void Print(const char *what, const Figures &f)
{
    printf("%-22s %3zu saves  write->frame median %6.1f max %6.1f ms | program: seen->frame median %6.1f, "
           "loading %5.1f, reference frame %6.1f ms | goal 250 ms\n",
           what, f.total.size(), bench::Median(f.total), Max(f.total), bench::Median(f.seen), bench::Median(f.load), bench::Median(f.frame));
}

} // namespace

int main(int argc, char **argv)
{
    const int saves = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_reload: needs an X server (DISPLAY)\n");
        return 1;
    }
    bench::PrintLoad("bench_reload");
    char tmpl[] = "/tmp/lacquer_bench_reload_XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = tmpl;
    if (system(("cp -r '" LACQUER_SOURCE_DIR "/sample/.' '" + dir + "/'").c_str()) != 0)
        return 1;
    const std::string log = dir + "/editor_output.txt";
    const std::string program = bench::SelfDir() + "/../editor/lacquer";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        FILE *out = freopen(log.c_str(), "w", stderr);
        (void)out;
        dup2(2, 1);
        execl(program.c_str(), "lacquer", (char *)nullptr);
        _exit(127);
    }
    // Started once its first frames are out.
    const Clock::time_point start = Clock::now();
    while (ReadFile(log).find("Title: ") == std::string::npos && Clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(2));

    Figures map, material, shaders;
    const std::string shd = dir + "/models/edit.shd", original = ReadFile(shd);
    for (int i = 0; i < saves; i++) {
        unsigned char c = (unsigned char)(40 + 20 * (i % 8));
        Measure(log, dir + "/models/paint.tga", "models/paint.tga", SolidTGA(64, 64, c, 200, 40), map);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Measure(log, dir + "/images/chassis.tga", "images/chassis.tga", SolidTGA(64, 64, 40, c, 200), material);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // The shader file: the paint layer's texture scale changes.
        std::string text = original;
        size_t at = text.find("texscale_s=1.5");
        if (at != std::string::npos)
            text.replace(at, 14, i % 2 ? "texscale_s=1.5" : "texscale_s=2.5");
        Measure(log, shd, "models/edit.shd", text, shaders);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    Print("shader map picture", map);
    Print("material picture", material);
    Print("shader file", shaders);
    bench::PrintLoad("bench_reload");
    bench::Figure("reload_map_ms", bench::Median(map.total), "<=", 250);
    bench::Figure("reload_material_ms", bench::Median(material.total), "<=", 250);
    bench::Figure("reload_shader_file_ms", bench::Median(shaders.total), "<=", 250);
    if (system(("rm -rf '" + dir + "'").c_str()) != 0)
        return 1;
    return map.total.empty() ? 1 : 0;
}
