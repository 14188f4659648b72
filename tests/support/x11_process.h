// Child processes for tests of the window and the terminal view: a program left running while
// the test types at it, its ready signal, and the helper programs (Xvfb, xdotool, tmux).
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

using EnvVars = std::vector<std::pair<std::string, std::string>>;

// The program's full path when it is on PATH, else empty.
std::string FindProgram(const std::string& name);

// Runs a helper to its end; its exit status, or -1. Standard output goes to *out when given.
int RunHelper(const std::vector<std::string>& args, const EnvVars& env, std::string* out = nullptr,
              int timeoutSeconds = 20);

// A program running in the background with nothing inherited but the given environment; its
// descriptor 3 is the write end of a pipe whose read end the test watches for "ready".
class Background {
public:
    Background(const std::vector<std::string>& args, const EnvVars& env, const std::string& cwd);
    ~Background();   // kills the program if it still runs
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    pid_t Pid() const { return pid_; }
    // True once the program wrote "ready" to descriptor 3 within the time.
    bool WaitReady(int timeoutSeconds);
    // The exit status, -1 when killed by a signal (see Signal()), -2 after the time ran out.
    int Wait(int timeoutSeconds);
    int Signal() const { return signal_; }
    std::string Err() const;   // what it wrote to standard error so far

private:
    pid_t pid_ = -1;
    int ready_ = -1;
    int signal_ = 0;
    std::string errPath_;
};

// An X server of the test's own (Xvfb), on the first free display it finds itself.
class XServer {
public:
    explicit XServer(const std::string& screen = "1280x1024x24");   // Xvfb's -screen 0
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool Running() const { return !display_.empty(); }
    const std::string& Display() const { return display_; }   // ":N"

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Seconds of CPU (user + system, all threads) the process has used so far; -1 when unknown.
double ProcessCpuSeconds(pid_t pid);
