// The parts of the temporary-drive helpers that need POSIX processes and users.
#include "support/temp_drive.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

bool BecomeNobody()
{
    // Groups first, then the group, then the user: after setuid the others are out of reach.
    const passwd* nobody = getpwnam("nobody");
    // The chain stops at the first step that fails, and steps already taken stay in force.
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

int RunInChild(int (*body)(void*), void* context, long fileSizeLimit)
{
    // Text still buffered at the fork would exist in both processes and be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (fileSizeLimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        int status = body(context);
        // _exit skips the flushing of stdio as well as the parent's exit handlers, so the child's
        // own output is flushed by hand.
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    // The system keeps the low 8 bits of the status: a body that returns -1 shows up as 255, and
    // 256 as 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChildCapture(int (*body)(void*), void* context, std::string* err)
{
    char path[] = "/tmp/envtune-stderr-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    struct Redirected {
        int (*body)(void*);
        void* context;
        int fd;
    } r{body, context, fd};
    // RunInChild takes a plain function pointer, which a lambda with captures cannot become, so
    // the body, its context and the descriptor travel through the void pointer.
    int status = RunInChild(
        [](void* p) {
            auto* r = static_cast<Redirected*>(p);
            dup2(r->fd, 2);
            return r->body(r->context);
        },
        &r);
    // RunInChild has waited for the child, so its text is in the file by now. Reading by path
    // opens the file afresh, from its start.
    close(fd);
    *err = ReadHostFile(path);
    unlink(path);
    return status;
}
