/*
 * Starts child programs and reads facts about the running process from /proc and environ. The
 * functions keep no state between calls. Children and the returned map both draw on environ as it
 * stands at the call.
 */
#include "os/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace os {

int RunProgram(const std::string& path, bool outputToError)
{
    pid_t pid;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputToError)
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // Failure comes back as the return value, not through errno, and pid is then unspecified, so
    // it must not reach waitpid.
    int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal handler can interrupt the wait; without the retry the child would stay unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ProgramPath()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::map<std::string, std::string> Environment()
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // Splits at the first '=': "A=b=c" gives A the value "b=c". For a repeated name, emplace
        // keeps the first entry.
        if (equals)
            variables.emplace(std::string(*entry, static_cast<size_t>(equals - *entry)), equals + 1);
    }
    return variables;
}

bool HasDesktop() { return false; }

}  // namespace os
