#include "frontend/tty/tty_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "machine/stderr_hold.h"

namespace {

// Alternate screen, no cursor, no wrap at the right edge (a character in the last column must
// not scroll the picture); xterm's metaSendsEscape, saved first, so that Alt+letter comes as
// ESC and the letter rather than an accented character; pastes bracketed.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h\x1b[2J";
constexpr char kLeaveSequence[] = "\x1b[?2004l\x1b[?1036r\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

// The kitty graphics query, the largest sixel image, the text area and a cell in pixels, and
// last the primary device attributes, which every terminal answers: once they are in, every
// answer that will come has come.
constexpr char kQuestions[] =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;1;0S\x1b[14t\x1b[16t\x1b[c";

termios saved;
volatile sig_atomic_t entered = 0;
int wakePipe[2] = {-1, -1};
std::atomic<bool> resizePending{false};

void WriteRaw(const char* bytes, size_t n)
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

void Wake()
{
    int saved_errno = errno;
    char b = 1;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
    errno = saved_errno;
}

void SetRaw()
{
    termios raw = saved;
    // Keys arrive one by one and unechoed; ISIG stays, so Ctrl+C still interrupts. IEXTEN and
    // IXON go, so Ctrl+V and Ctrl+S reach the program.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
    WriteRaw(kEnterSequence, sizeof kEnterSequence - 1);
    HoldStandardError();
}

void Install(int sig, void (*handler)(int))
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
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
    LeaveTerminal();
    RaiseDefault(sig);
}

void OnStop(int)
{
    int saved_errno = errno;
    bool wasEntered = entered;
    LeaveTerminal();
    RaiseDefault(SIGTSTP);   // stops here until SIGCONT
    // Running again: back to the view, drawn afresh.
    Install(SIGTSTP, OnStop);
    if (wasEntered) {
        SetRaw();
        entered = 1;
        resizePending = true;
        Wake();
    }
    errno = saved_errno;
}

void OnResize(int)
{
    resizePending = true;
    Wake();
}

}  // namespace

bool EnterTerminal(std::string* error)
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        *error = "the terminal view needs a terminal on standard input and output";
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &saved) != 0) {
        *error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    if (wakePipe[0] < 0) {
        if (pipe(wakePipe) != 0) {
            *error = std::string("cannot make a pipe: ") + std::strerror(errno);
            return false;
        }
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        std::atexit(LeaveTerminal);
    }
    SetRaw();
    entered = 1;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        Install(sig, OnEndSignal);
    Install(SIGTSTP, OnStop);
    Install(SIGWINCH, OnResize);
    return true;
}

void LeaveTerminal()
{
    if (!entered)
        return;
    entered = 0;
    WriteRaw(kLeaveSequence, sizeof kLeaveSequence - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    ReleaseStandardError();
}

int TerminalWakeFd() { return wakePipe[0]; }

TerminalEvents TakeTerminalEvents()
{
    char buf[64];
    while (read(wakePipe[0], buf, sizeof buf) > 0) {
    }
    TerminalEvents events;
    events.resized = resizePending.exchange(false);
    return events;
}

bool TerminalSize(int* cols, int* rows, int* pxW, int* pxH)
{
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return false;
    *cols = ws.ws_col;
    *rows = ws.ws_row;
    if (pxW)
        *pxW = ws.ws_xpixel;
    if (pxH)
        *pxH = ws.ws_ypixel;
    return true;
}

void AskTerminal(TtyKeyParser* parser, std::vector<TtyEvent>* typed, int timeoutMs)
{
    WriteRaw(kQuestions, sizeof kQuestions - 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!parser->Replies().attributes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd fd = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        char buf[512];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            return;
        parser->Feed(std::string_view(buf, static_cast<size_t>(n)), typed);
    }
}

void WriteTerminal(std::string_view bytes) { WriteRaw(bytes.data(), bytes.size()); }
