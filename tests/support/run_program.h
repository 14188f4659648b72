// Runs a program as a child process with an environment of the caller's choosing and captures
// what it writes, for tests of the built program.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct ProcessOptions {
    std::vector<std::string> args;     // args[0] is the program
    // The child's whole environment: nothing is inherited, so no setting leaks in.
    std::vector<std::pair<std::string, std::string>> env;
    std::string cwd;                   // empty: the caller's
    long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes with SIGXFSZ ignored; -1 none
    bool fileSizeSignal = false;       // with the limit, SIGXFSZ left at its default, as ulimit -f leaves it
    int timeoutSeconds = 30;           // then the child is killed
    // A user and group to run as (-1: the caller's), for what a superuser's rights would hide.
    int uid = -1;
    int gid = -1;
    // With ENVTUNE_E2E_VALGRIND set in the caller's environment the program runs under valgrind's
    // leak check (timeout raised); false keeps this run out of it.
    bool leakCheck = true;
    // Standard input a terminal (a pseudo-terminal nobody types at) instead of /dev/null.
    bool stdinTerminal = false;
    // Standard input from this file instead of /dev/null.
    std::string stdinFile;
};

struct ProcessResult {
    int status = -1;        // exit status, or -1 when it did not exit normally
    int signal = 0;         // the signal that ended it, if one did
    bool timedOut = false;
    std::string out;        // standard output
    std::string err;        // standard error
    bool underValgrind = false;
    std::string valgrindLog;   // valgrind's records (-q: errors and lost blocks only)
};

// The exit status valgrind gives a run in which it found an error or a lost block.
constexpr int kValgrindErrorStatus = 97;
// Whether ENVTUNE_E2E_VALGRIND asks for leak-checked runs.
bool ValgrindRequested();

// Standard input is /dev/null, or a terminal with stdinTerminal.
ProcessResult RunProcess(const ProcessOptions& options);
