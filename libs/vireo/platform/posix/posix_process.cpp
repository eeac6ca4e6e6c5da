// Running another program on POSIX systems: posix_spawn with one pipe for its standard output and
// error, read while waiting so that a talkative program never blocks on a full pipe.
#include "vireo/platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with its output sent into a pipe, collects that output until the pipe ends or
// the time is up, then reaps the child and turns its wait status into a ProgramResult. Reading
// comes before waitpid, and a child that ran out of time is killed before the wait. The status
// stays -1 unless the child exited by itself.
extern char **environ;

namespace plat {

namespace {

const size_t kKeptOutput = 1 << 20;

// Appends only what still fits: with 1048000 bytes kept, a block of 4096 adds 576. Once full it
// drops the data, while the caller goes on reading.
void Keep(ProgramResult &r, const char *data, size_t n)
{
    if (r.output.size() < kKeptOutput)
        r.output.append(data, n < kKeptOutput - r.output.size() ? n : kKeptOutput - r.output.size());
}

} // namespace

ProgramResult RunProgram(const std::vector<std::string> &argv, uint32_t timeoutMs)
{
    ProgramResult r;
    if (argv.empty() || argv[0].empty()) {
        r.failure = "no program to run";
        return r;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        r.failure = std::string("can't make a pipe: ") + strerror(errno);
        return r;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, hence strerror(err) below.
    int err = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write end, or the pipe would still have a writer after the
    // child ended and read would never report the end.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        r.failure = "can't start " + argv[0] + ": " + strerror(err);
        return r;
    }

    const uint32_t start = TimeMs();
    bool timedOut = false;
    for (;;) {
        int wait = -1;
        if (timeoutMs) {
            // Unsigned subtraction stays right when the clock wraps: start 4294967290 and now 10
            // give 16.
            uint32_t spent = TimeMs() - start;
            if (spent >= timeoutMs) {
                timedOut = true;
                break;
            }
            wait = (int)(timeoutMs - spent);
        }
        struct pollfd p = {fds[0], POLLIN, 0};
        int ready = poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        // The wait ran out; the check at the top of the loop then decides whether the limit is
        // reached.
        if (ready == 0)
            continue;
        char buf[4096];
        ssize_t n = ready > 0 ? read(fds[0], buf, sizeof buf) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the program closed its end: it has ended or is ending
        Keep(r, buf, (size_t)n);
    }
    close(fds[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Tested first, since a child killed here would otherwise be reported as ended by a signal.
    if (timedOut)
        r.failure = argv[0] + " did not end within " + std::to_string(timeoutMs / 1000) + " s and was stopped";
    else if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.failure = argv[0] + " was ended by signal " + std::to_string(WTERMSIG(status));
    return r;
}

} // namespace plat
