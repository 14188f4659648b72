#include "support/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Valgrind's log goes to a pipe on this descriptor: a pipe is out of a file size limit's reach,
// so a run that stands for a full disk still reports every record.
constexpr int kLogFd = 100;
constexpr int kValgrindSlowdown = 10;

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void Child(const ProcessOptions& o, char** argv, char** envp, int outFd, int errFd, int logFd,
                        const char* terminal)
{
    const char* input = o.stdinFile.empty() ? "/dev/null" : o.stdinFile.c_str();
    int in = open(terminal ? terminal : input, terminal ? O_RDWR | O_NOCTTY : O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
        _exit(126);
    if (logFd >= 0 && dup2(logFd, kLogFd) < 0)
        _exit(126);
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0)
        _exit(126);
    if (o.fileSizeLimit >= 0) {
        // An ignored SIGXFSZ stays ignored across exec: writes past the limit fail with EFBIG.
        signal(SIGXFSZ, o.fileSizeSignal ? SIG_DFL : SIG_IGN);
        struct rlimit limit = {static_cast<rlim_t>(o.fileSizeLimit), static_cast<rlim_t>(o.fileSizeLimit)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(126);
    }
    // The group goes first: without the superuser's rights it could not change any more.
    if (o.gid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(o.gid)) != 0))
        _exit(126);
    if (o.uid >= 0 && setuid(static_cast<uid_t>(o.uid)) != 0)
        _exit(126);
    execve(argv[0], argv, envp);
    _exit(127);
}

// Reads every pipe to its end, so that none can fill and stall the child.
void Drain(const std::vector<int>& fdList, const std::vector<std::string*>& sinks, ProcessResult* r, pid_t pid,
           int timeoutSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    std::vector<struct pollfd> fds;
    for (int fd : fdList)
        fds.push_back({fd, POLLIN, 0});
    size_t open = fds.size();
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            r->timedOut = true;
            break;
        }
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

std::string Valgrind()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/valgrind";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "/usr/bin/valgrind";
}

// Lost blocks count as errors, so that they show in the exit status as well as in the log.
// Children that the program starts (a CGAGRAPH driver) are not the program's memory.
std::vector<std::string> UnderValgrind(const std::vector<std::string>& args)
{
    std::vector<std::string> out = {Valgrind(),
                                    "-q",
                                    "--error-exitcode=" + std::to_string(kValgrindErrorStatus),
                                    "--leak-check=full",
                                    "--errors-for-leak-kinds=definite,indirect",
                                    "--show-leak-kinds=definite,indirect",
                                    "--trace-children=no",
                                    "--vgdb=no",
                                    "--log-fd=" + std::to_string(kLogFd)};
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

}  // namespace

bool ValgrindRequested()
{
    const char* v = std::getenv("ENVTUNE_E2E_VALGRIND");
    return v && *v && std::strcmp(v, "0") != 0;
}

ProcessResult RunProcess(const ProcessOptions& o)
{
    ProcessResult r;
    r.underValgrind = o.leakCheck && ValgrindRequested() && !o.args.empty();
    std::vector<std::string> args = r.underValgrind ? UnderValgrind(o.args) : o.args;
    int timeoutSeconds = r.underValgrind ? o.timeoutSeconds * kValgrindSlowdown : o.timeoutSeconds;
    std::vector<std::string> envText;
    for (const auto& [name, value] : o.env)
        envText.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // Pipes for standard output, standard error and, under valgrind, its log.
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};
    const int count = r.underValgrind ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        if (o.args.empty() || pipe2(pipes[i], O_CLOEXEC) != 0) {
            for (int j = 0; j < i; ++j) {
                close(pipes[j][0]);
                close(pipes[j][1]);
            }
            return r;
        }
    }
    // The terminal's other side stays open here until the child has ended.
    int terminal = o.stdinTerminal ? posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    std::string terminalName;
    if (terminal >= 0 && grantpt(terminal) == 0 && unlockpt(terminal) == 0 && ptsname(terminal))
        terminalName = ptsname(terminal);
    pid_t pid = fork();
    if (pid == 0)
        Child(o, argv.data(), envp.data(), pipes[0][1], pipes[1][1], pipes[2][1],
              o.stdinTerminal ? terminalName.c_str() : nullptr);
    std::vector<int> readEnds;
    for (int i = 0; i < count; ++i) {
        close(pipes[i][1]);
        readEnds.push_back(pipes[i][0]);
    }
    if (pid > 0)
        Drain(readEnds, {&r.out, &r.err, &r.valgrindLog}, &r, pid, timeoutSeconds);
    for (int fd : readEnds)
        close(fd);
    if (pid < 0) {
        if (terminal >= 0)
            close(terminal);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (terminal >= 0)
        close(terminal);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}
