#include "os/streams.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {
int terminalFd = -1;   // standard error as it was
int keptFd = -1;       // a file only in memory that stands in for it meanwhile
volatile sig_atomic_t held = 0;

void WriteAll(int fd, const char* bytes, ssize_t n)
{
    while (n > 0) {
        ssize_t w = write(fd, bytes, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        bytes += w;
        n -= w;
    }
}
}  // namespace

void HoldStandardError()
{
    if (held)
        return;
    // Made once, the first time, outside any signal handler.
    if (keptFd < 0)
        keptFd = memfd_create("envtune-stderr", MFD_CLOEXEC);
    if (terminalFd < 0)
        terminalFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // Without them the text goes where it always went.
    if (keptFd < 0 || terminalFd < 0 || dup2(keptFd, STDERR_FILENO) < 0)
        return;
    held = 1;
}

void ReleaseStandardError()
{
    if (!held)
        return;
    int saved = errno;
    held = 0;
    dup2(terminalFd, STDERR_FILENO);
    // Standard error shared the kept file's offset, so that is where the text ends.
    off_t end = lseek(keptFd, 0, SEEK_CUR);
    char buf[4096];
    for (off_t at = 0; at < end;) {
        ssize_t n = pread(keptFd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(STDERR_FILENO, buf, n);
        at += n;
    }
    if (ftruncate(keptFd, 0) != 0) {
        // Kept as it is; the offset below still marks the text as written.
    }
    lseek(keptFd, 0, SEEK_SET);
    errno = saved;
}

bool StandardErrorHeld() { return held; }

namespace os {

bool IsTerminal(int stream) { return isatty(stream) == 1; }

void SetBinaryOutput() {}

void WriteDescriptor(int fd, const char* bytes, size_t n) { WriteAll(fd, bytes, static_cast<ssize_t>(n)); }

}  // namespace os
