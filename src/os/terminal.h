// The terminal on standard input and output, as a full-screen view takes it over: its modes,
// its size, waiting for its bytes, and the signals that concern it (an end, a stop, a resize).
#pragma once
#include <cstddef>
#include <string>

// Keeps the terminal's modes as they are, to be put back later; false with the reason.
bool SaveTerminalModes(std::string* error);
// Keys one by one, unechoed, with Ctrl+C still a signal; from the modes saved.
void SetTerminalRawModes();
// The modes saved. Async-signal-safe.
void RestoreTerminalModes();

// Characters, and pixels where the terminal tells the kernel (0 where not); false when the
// size is unknown.
bool TerminalWindowSize(int* cols, int* rows, int* pxW, int* pxH);

// Writes all of it to standard output, as far as the terminal takes it. Async-signal-safe.
void WriteTerminalOutput(const char* bytes, size_t n);
// Bytes read from standard input: more than 0, 0 once the terminal is gone, -1 when nothing
// could be read just now (interrupted, or nothing there).
long ReadTerminalInput(char* buf, size_t n);

struct TerminalReady {
    bool input = false;   // standard input has bytes, or is closed
    bool wake = false;    // a signal asked the view to look again
    bool timedOut = false;   // the time passed with neither
    bool failed = false;  // the wait itself failed (an interrupted wait is none of these)
};
// Waits up to timeoutMs (-1: no limit) for input, or also for a signal's wake-up.
TerminalReady WaitTerminal(int timeoutMs, bool withWake);

// What the view does on a signal. leave puts the terminal back and resume takes it again;
// both run inside the signal handler, so they must be async-signal-safe.
struct TerminalSignalHooks {
    void (*leave)() = nullptr;    // before an end by SIGINT, SIGTERM, SIGHUP, SIGQUIT, and before a stop
    void (*resume)() = nullptr;   // running again after a stop
};
// Installs the handlers; a resize or a resume also wakes WaitTerminal. False with the reason.
bool CatchTerminalSignals(const TerminalSignalHooks& hooks, std::string* error);
// Whether the window changed size or the program resumed since the last call.
bool TakeTerminalResize();
