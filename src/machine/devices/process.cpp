#include "machine/devices/process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "machine/stderr_hold.h"

extern char** environ;

int RunHostProgram(const char* hostPath)
{
    if (!hostPath || !*hostPath)
        return -1;
    pid_t pid;
    char* argv[] = {const_cast<char*>(hostPath), nullptr};
    // While a front end draws on the terminal, the program's output is kept with standard error
    // rather than written over the picture.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (StandardErrorHeld())
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    int spawned = posix_spawn(&pid, hostPath, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
