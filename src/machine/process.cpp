/*
 * Starts a host program with its path as the only argument and this process's environment, then
 * blocks until it ends.
 */
#include "machine/process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

int RunHostProgram(const char* hostPath)
{
    if (!hostPath || !*hostPath)
        return -1;
    pid_t pid;
    char* argv[] = {const_cast<char*>(hostPath), nullptr};
    if (posix_spawn(&pid, hostPath, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so it is repeated.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
