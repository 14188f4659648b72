// Start-up as a user meets it, whole processes timed from the start: a headless run (start,
// draw the dialog, Esc, exit) against a hello-world built with the same flags, and the window
// ready (its first picture presented) against a minimal SDL2 program that shows the same
// texture, under a private Xvfb.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "support/ratio.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Compare;

// Starts the program with the environment given (nothing inherited); the child's descriptor 3
// is `readyFd` when that is not -1.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int readyFd,
            bool quiet = false)
{
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (readyFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, readyFd, 3);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The runs' home and drive, removed when the benchmarks end.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char pattern[] = "/tmp/envtune-bench-XXXXXX";
        path = mkdtemp(pattern) ? pattern : "";
        if (!path.empty())
            fs::create_directories(path + "/C/_DAT");
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!path.empty())
            fs::remove_all(path, ec);
    }
};

const std::string& Scratch()
{
    static const ScratchDir dir;
    return dir.path;
}

// Runs to their end, each with the exit status it should have.
void TimedRuns(benchmark::State& state, const std::vector<std::string>& args, const std::vector<std::string>& env,
               int want)
{
    for (auto _ : state) {
        pid_t pid = Spawn(args, env, -1);
        if (pid < 0 || Wait(pid) != want) {
            state.SkipWithError(("the run of " + args[0] + " failed").c_str());
            return;
        }
    }
}

// A private X server for the window's runs, ended with this program.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24",
                                         "-nolisten", "tcp"};
        // Quiet: it names each display it finds taken on its way to a free one.
        pid = Spawn(args, {"PATH=/usr/bin:/bin"}, fds[1], true);
        close(fds[1]);
        char buf[16] = {};
        pollfd p{fds[0], POLLIN, 0};
        if (pid > 0 && poll(&p, 1, 10000) == 1 && read(fds[0], buf, sizeof buf - 1) > 0)
            display = ":" + std::to_string(std::atoi(buf));
        close(fds[0]);
    }
    ~XServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            Wait(pid);
        }
    }
};

const XServer& Display()
{
    static XServer server;
    return server;
}

// From the start to "ready" on descriptor 3; the program is then ended, off the clock.
void ReadyRuns(benchmark::State& state, const std::vector<std::string>& args, std::vector<std::string> env)
{
    if (Display().display.empty()) {
        state.SkipWithError("no Xvfb (package xvfb)");
        return;
    }
    env.push_back("DISPLAY=" + Display().display);
    env.push_back("ENVTUNE_READY_FD=3");
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        pid_t pid = Spawn(args, env, fds[1]);
        close(fds[1]);
        char buf[8] = {};
        pollfd p{fds[0], POLLIN, 0};
        bool ready = pid > 0 && poll(&p, 1, 30000) == 1 && read(fds[0], buf, sizeof buf) == 6;
        close(fds[0]);
        state.PauseTiming();
        if (pid > 0) {
            kill(pid, SIGTERM);
            Wait(pid);
        }
        state.ResumeTiming();
        if (!ready) {
            state.SkipWithError(("no ready signal from " + args[0]).c_str());
            return;
        }
    }
}

std::vector<std::string> ProgramEnv()
{
    return {"PATH=/usr/bin:/bin", "HOME=" + Scratch(), "ENVTUNE_DRIVES=C=" + Scratch() + "/C"};
}

const bool registered = [] {
    std::vector<std::string> headless = ProgramEnv();
    headless.push_back("ENVTUNE_FRONTEND=headless");
    headless.push_back("ENVTUNE_KEYS=Esc");
    Compare(
        "headless run: start, draw, Esc, exit",
        [=](benchmark::State& s) { TimedRuns(s, {ENVTUNE_BINARY}, headless, 0); }, "hello world",
        [](benchmark::State& s) { TimedRuns(s, {BENCH_HELLO}, {"PATH=/usr/bin:/bin"}, 0); }, 2.0);
#if defined(BENCH_MINIMAL_SDL)
    // A window takes a tenth of a second or more, most of it the X server's and the renderer's:
    // a few runs to each repetition steady the medians.
    auto slow = [](bench::Registered r) {
        for (benchmark::internal::Benchmark* b : {r.measured, r.baseline})
            if (b)
                b->MinTime(0.5);
    };
    std::vector<std::string> named = ProgramEnv();
    named.push_back("ENVTUNE_FRONTEND=sdl");
    // The minimal program asks for the X11 driver, as the program does when only DISPLAY is set.
    auto minimal = [](benchmark::State& s) {
        ReadyRuns(s, {BENCH_MINIMAL_SDL}, {"PATH=/usr/bin:/bin", "SDL_VIDEODRIVER=x11"});
    };
    slow(Compare(
        "window ready, front end named",
        [=](benchmark::State& s) { ReadyRuns(s, {ENVTUNE_BINARY}, named); }, "minimal SDL2 window ready", minimal,
        1.15));
    slow(Compare(
        "window ready, front end chosen",
        [](benchmark::State& s) { ReadyRuns(s, {ENVTUNE_BINARY}, ProgramEnv()); }, "minimal SDL2 window ready",
        minimal, 1.15));
#endif
    return true;
}();

}  // namespace
