/*
 * Starts child processes with fork and exec, connects their descriptors and collects their end.
 * RunHelper, Background and XServer each fork and let the child go into Exec, while the parent
 * closes its copy of the pipe's write end and reads from the other. They share WaitFor, which
 * reports a timeout but leaves the child running, so killing and reaping it is up to the caller.
 * For a Background, WaitReady comes before the test's input and Wait after it.
 */
#include "support/x11_process.h"

#include "support/temp_drive.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The pointers refer into the given strings, which must stay alive and unchanged while the result
// is used. The closing null is the end mark execve needs.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

std::vector<std::string> EnvStrings(const EnvVars& env)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : env)
        out.push_back(name + "=" + value);
    return out;
}

// The child's side of a spawn: descriptors in place, then exec; never returns.
[[noreturn]] void Exec(std::vector<std::string> args, const EnvVars& env, int in, int out, int err, int fd3,
                       const std::string& cwd)
{
    // A negative number leaves that descriptor as inherited. Descriptor 3 comes last because a
    // source may sit there itself: with 0 to 2 open, Background gets 3 for the error file and 4
    // and 5 for the pipe, so 3 must be copied to 2 before 5 overwrites it.
    if (in >= 0) dup2(in, 0);
    if (out >= 0) dup2(out, 1);
    if (err >= 0) dup2(err, 2);
    if (fd3 >= 0) dup2(fd3, 3);
    // The originals of the copies above go too, along with other descriptors inherited from the
    // test in this range.
    for (int fd = 4; fd < 256; ++fd)
        close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
        _exit(126);
    std::vector<std::string> envs = EnvStrings(env);
    execve(args[0].c_str(), Pointers(args).data(), Pointers(envs).data());
    // Reached when execve failed. _exit keeps the child from running the test process's exit
    // handlers and from flushing its copied buffers.
    _exit(127);
}

// Waits for the child with a deadline; status as Background::Wait gives it.
int WaitFor(pid_t pid, int timeoutSeconds, int* signalOut)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        // waitpid has no time limit of its own, so it is polled every 10 ms. Asking before looking
        // at the clock means that a child which has already ended is reported even with a timeout
        // of 0.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            if (signalOut)
                *signalOut = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return -1;
        }
        if (r < 0)
            return -1;
        // -2 means not reaped: the pid is still valid for a kill or another wait.
        if (std::chrono::steady_clock::now() > deadline)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    // The default list stands in for an unset PATH; one that is set but empty finds nothing.
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0)
            return full;
    }
    return "";
}

int RunHelper(const std::vector<std::string>& args, const EnvVars& env, std::string* out, int timeoutSeconds)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return -1;
    int devnull = open("/dev/null", O_RDWR);
    pid_t pid = fork();
    if (pid == 0)
        Exec(args, env, devnull, pipeFds[1], -1, -1, "");
    // While the parent held this end open, the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    close(devnull);
    std::string collected;
    char buf[4096];
    ssize_t n;
    // Reading comes before waiting, since a child with more output than the pipe holds would block
    // and not exit.
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        collected.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    if (out)
        *out = collected;
    int status = WaitFor(pid, timeoutSeconds, nullptr);
    // The second wait reaps the killed child, and the caller sees -1, not -2.
    if (status == -2) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return status;
}

Background::Background(const std::vector<std::string>& args, const EnvVars& env, const std::string& cwd)
{
    char pattern[] = "/tmp/envtune-err-XXXXXX";
    int err = mkstemp(pattern);
    // mkstemp has replaced the X's in the array by now, so this is the real name.
    errPath_ = pattern;
    int pipeFds[2];
    if (err < 0 || pipe(pipeFds) != 0)
        return;
    int devnull = open("/dev/null", O_RDWR);
    pid_ = fork();
    if (pid_ == 0)
        Exec(args, env, devnull, devnull, err, pipeFds[1], cwd);
    // With this copy closed, the program's end shows as end of file in WaitReady instead of a wait
    // for the full time.
    close(pipeFds[1]);
    close(devnull);
    close(err);
    ready_ = pipeFds[0];
}

Background::~Background()
{
    // A result of 0 means still running. A program that has ended is reaped by this same call and
    // gets no signal.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (ready_ >= 0)
        close(ready_);
    if (!errPath_.empty())
        unlink(errPath_.c_str());
}

bool Background::WaitReady(int timeoutSeconds)
{
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // The word may arrive in pieces, such as "rea" and then "dy\n", so the search runs over
    // everything received. The deadline is fixed once, and each round polls for what is left of
    // it.
    while (got.find("ready\n") == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd fd = {ready_, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[64];
        ssize_t n = read(ready_, buf, sizeof buf);
        if (n <= 0)
            return false;   // it ended before it was ready
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

int Background::Wait(int timeoutSeconds)
{
    int status = WaitFor(pid_, timeoutSeconds, &signal_);
    // A reaped pid may be reused by the system, so it is forgotten and the destructor leaves it
    // alone. After -2 it stays, for another Wait or the destructor's kill.
    if (status != -2)
        pid_ = -1;
    return status;
}

std::string Background::Err() const { return ReadHostFile(errPath_); }

XServer::XServer(const std::string& screen)
{
    std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty())
        return;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return;
    int devnull = open("/dev/null", O_RDWR);
    pid_ = fork();
    if (pid_ == 0) {
        // -displayfd: the server picks a free display and names it, so parallel tests never
        // race for one.
        Exec({xvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {{"PATH", "/usr/bin:/bin"}},
             devnull, devnull, devnull, pipeFds[1], "");
    }
    close(pipeFds[1]);
    close(devnull);
    std::string number;
    pollfd fd = {pipeFds[0], POLLIN, 0};
    char c;
    // The server writes its number and a newline: "99\n" gives ":99". If it ends first, the read
    // returns 0 and the loop stops; with no digits read, display_ stays empty and Running() is
    // false.
    while (poll(&fd, 1, 10000) > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n')
        number.push_back(c);
    close(pipeFds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

XServer::~XServer()
{
    if (pid_ > 0) {
        // SIGTERM lets the server remove its lock file and socket, which SIGKILL would leave
        // behind.
        kill(pid_, SIGTERM);
        if (WaitFor(pid_, 5, nullptr) == -2) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

double ProcessCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name may also hold a ')', so the last one in the line is taken. A process that is gone
    // gives an empty text and so -1.
    size_t close = stat.rfind(')');   // the command name may hold spaces
    if (close == std::string::npos)
        return -1;
    std::stringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // The text after ") " starts with field 3, hence the count from 3. Fields 14 and 15 are user
    // and system time in clock ticks: 150 and 50 at 100 ticks a second give 2.0.
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) utime = std::atol(field.c_str());
        if (i == 15) {
            stime = std::atol(field.c_str());
            return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
        }
    }
    return -1;
}
