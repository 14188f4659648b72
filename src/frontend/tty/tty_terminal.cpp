#include "frontend/tty/tty_terminal.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "os/streams.h"
#include "os/terminal.h"

namespace {

// Alternate screen, no cursor, no wrap at the right edge (a character in the last column must
// not scroll the picture); xterm's metaSendsEscape, saved first, so that Alt+letter comes as
// ESC and the letter rather than an accented character; pastes bracketed.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[?7l\x1b[?1036s\x1b[?1036h\x1b[?2004h\x1b[2J";
// The picture is cleared before the alternate screen goes: a terminal without one (GNU screen
// by default) would keep it, with the cursor wherever the last cell was drawn.
constexpr char kLeaveSequence[] =
    "\x1b[?2004l\x1b[?1036r\x1b[0m\x1b[H\x1b[2J\x1b[?7h\x1b[?25h\x1b[?1049l";

// The kitty graphics query. A multiplexer takes it for a title of its own and keeps it, so it
// is asked only where nothing stands between the program and the terminal.
constexpr char kKittyQuestion[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// The largest sixel image, the text area and a cell in pixels, and last the primary device
// attributes, which every terminal answers: once they are in, every answer that will come has
// come.
constexpr char kSizeQuestions[] = "\x1b[?2;1;0S\x1b[14t\x1b[16t\x1b[c";

volatile std::sig_atomic_t entered = 0;
volatile std::sig_atomic_t stoppedEntered = 0;

void WriteRaw(const char* bytes, size_t n) { WriteTerminalOutput(bytes, n); }

void SetRaw()
{
    SetTerminalRawModes();
    WriteRaw(kEnterSequence, sizeof kEnterSequence - 1);
    HoldStandardError();
}

// Both run inside a signal handler: only async-signal-safe calls.
void LeaveForStop()
{
    stoppedEntered = entered;
    LeaveTerminal();
}

void ResumeAfterStop()
{
    if (stoppedEntered) {
        SetRaw();
        entered = 1;
    }
}

}  // namespace

bool EnterTerminal(std::string* error)
{
    if (!os::IsTerminal(0) || !os::IsTerminal(1)) {
        *error = "the terminal view needs a terminal on standard input and output";
        return false;
    }
    if (!SaveTerminalModes(error))
        return false;
    static bool once = false;
    if (!once) {
        TerminalSignalHooks hooks;
        hooks.leave = LeaveForStop;
        hooks.resume = ResumeAfterStop;
        if (!CatchTerminalSignals(hooks, error))
            return false;
        std::atexit(LeaveTerminal);
        once = true;
    }
    SetRaw();
    entered = 1;
    return true;
}

void LeaveTerminal()
{
    if (!entered)
        return;
    entered = 0;
    WriteRaw(kLeaveSequence, sizeof kLeaveSequence - 1);
    RestoreTerminalModes();
    ReleaseStandardError();
}

TerminalEvents TakeTerminalEvents()
{
    TerminalEvents events;
    events.resized = TakeTerminalResize();
    return events;
}

bool TerminalSize(int* cols, int* rows, int* pxW, int* pxH)
{
    int w = 0, h = 0;
    if (!TerminalWindowSize(cols, rows, &w, &h))
        return false;
    if (pxW)
        *pxW = w;
    if (pxH)
        *pxH = h;
    return true;
}

int AskTerminal(TtyKeyParser* parser, std::vector<TtyEvent>* typed, int timeoutMs, bool askKitty)
{
    std::string questions = askKitty ? kKittyQuestion : "";
    questions += kSizeQuestions;
    parser->AwaitAnswers();
    WriteRaw(questions.data(), questions.size());
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    while (!parser->Replies().attributes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return -1;
        const TerminalReady ready = WaitTerminal(static_cast<int>(left.count()), false);
        if (ready.failed || ready.timedOut)
            return -1;
        if (!ready.input)
            continue;   // interrupted by a signal
        char buf[512];
        long n = ReadTerminalInput(buf, sizeof buf);
        if (n <= 0)
            return -1;
        parser->Feed(std::string_view(buf, static_cast<size_t>(n)), typed);
    }
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

void WriteTerminal(std::string_view bytes) { WriteRaw(bytes.data(), bytes.size()); }
