/*
 * Switches the terminal between raw and saved modes, moves bytes through it and turns signals into
 * events for a poll loop. SaveTerminalModes must succeed first, since both mode changes start from
 * its copy. A resize sets a flag and writes to a pipe; WaitTerminal wakes on the pipe, and
 * TakeTerminalResize empties it and takes the flag. Signals that end or stop the program run the
 * leave hook before their default action.
 */
#include "os/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

termios saved;
int wakePipe[2] = {-1, -1};
std::atomic<bool> resizePending{false};
TerminalSignalHooks hooks;

void Wake()
{
    // The interrupted code may be about to read errno. If the pipe is full the byte is lost, but
    // those already in it still wake the poll.
    int savedErrno = errno;
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
    errno = savedErrno;
}

void Install(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes resume by themselves; poll does not, and returns EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// The handler runs with its own signal blocked: unblock it, or the raise below would only
// leave it pending.
void RaiseDefault(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Everything here is async-signal-safe: write, tcsetattr, signal, sigprocmask, raise.
void OnEndSignal(int sig)
{
    if (hooks.leave)
        hooks.leave();
    RaiseDefault(sig);
}

void OnStop(int)
{
    int savedErrno = errno;
    if (hooks.leave)
        hooks.leave();
    RaiseDefault(SIGTSTP);   // stops here until SIGCONT
    // Running again: back to the view, drawn afresh.
    Install(SIGTSTP, OnStop);
    if (hooks.resume)
        hooks.resume();
    // The window may have changed size while the program was stopped. The flag is set before the
    // wake, so the woken loop finds it.
    resizePending = true;
    Wake();
    errno = savedErrno;
}

void OnResize(int)
{
    resizePending = true;
    Wake();
}

}  // namespace

bool SaveTerminalModes(std::string* error)
{
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        *error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void SetTerminalRawModes()
{
    // Built from the saved modes, not the current ones, so repeated calls give the same result.
    termios raw = saved;
    // Keys arrive one by one and unechoed; ISIG stays, so Ctrl+C still interrupts. IEXTEN and
    // IXON go, so Ctrl+V and Ctrl+S reach the program.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    // A read waits for one byte, then returns what is there, with no timer.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
}

void RestoreTerminalModes() { tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved); }

bool TerminalWindowSize(int* cols, int* rows, int* pxW, int* pxH)
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return false;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    *pxW = ws.ws_xpixel;
    *pxH = ws.ws_ypixel;
    return true;
}

void WriteTerminalOutput(const char* bytes, size_t n)
{
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, bytes, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        bytes += w;
        n -= static_cast<size_t>(w);
    }
}

long ReadTerminalInput(char* buf, size_t n)
{
    ssize_t got = read(STDIN_FILENO, buf, n);
    // -1 means try again; 0 means the input has ended or failed.
    if (got < 0)
        return errno == EINTR || errno == EAGAIN ? -1 : 0;
    return static_cast<long>(got);
}

TerminalReady WaitTerminal(int timeoutMs, bool withWake)
{
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    TerminalReady r;
    // Without a pipe or a wish to wake, only the first entry is polled and the second keeps its
    // zero revents.
    int ready = poll(fds, withWake && wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (ready < 0) {
        r.failed = errno != EINTR;
        return r;
    }
    r.timedOut = ready == 0;
    // A hangup or error counts as input, so that the caller reads and learns of the end.
    r.input = (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    r.wake = withWake && (fds[1].revents & POLLIN) != 0;
    return r;
}

bool CatchTerminalSignals(const TerminalSignalHooks& h, std::string* error)
{
    // A later call keeps the pipe and only replaces the hooks and handlers.
    if (wakePipe[0] < 0) {
        if (pipe(wakePipe) != 0) {
            *error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        for (int fd : wakePipe) {
            // Non-blocking at both ends: a handler must not stall on a full pipe, nor the draining
            // read on an empty one.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    hooks = h;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        Install(sig, OnEndSignal);
    Install(SIGTSTP, OnStop);
    Install(SIGWINCH, OnResize);
    return true;
}

bool TakeTerminalResize()
{
    char buf[64];
    // Emptied before the flag is taken. The other way round, a resize in between could lose its
    // wake-up byte with its flag still set; this way it costs at most one needless wake.
    while (wakePipe[0] >= 0 && read(wakePipe[0], buf, sizeof buf) > 0) {
    }
    return resizePending.exchange(false);
}
