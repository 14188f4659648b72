// The host terminal for the length of the view: raw keys, the alternate screen, no cursor,
// Alt sent as ESC, bracketed paste; put back as it was on every way out (exit, SIGINT, SIGTERM, SIGHUP, SIGQUIT, and while
// suspended by Ctrl+Z).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "frontend/tty/tty_keys.h"

// False with a message when standard input or output is not a terminal.
bool EnterTerminal(std::string* error);
// Safe to call more than once and from a signal handler.
void LeaveTerminal();

// A signal asks the view to look again (a resize, a resume) by waking the wait for keys;
// what it asked for is taken with TakeTerminalEvents.
struct TerminalEvents {
    bool resized = false;   // SIGWINCH, or resumed after a stop: the screen must be redrawn
};
TerminalEvents TakeTerminalEvents();

// Characters, and pixels where the terminal tells the kernel (0 where not).
bool TerminalSize(int* cols, int* rows, int* pxW = nullptr, int* pxH = nullptr);

// Asks the terminal what it can show (the kitty protocol only with askKitty) and how large its
// cells and images may be, and waits, at most timeoutMs, for the answers; they land in the
// parser's replies, and keys typed meanwhile in typed. The milliseconds the answers took, -1
// when they did not come in time: those that come later land in the replies as they arrive.
int AskTerminal(TtyKeyParser* parser, std::vector<TtyEvent>* typed, int timeoutMs, bool askKitty);
// Writes all of it to standard output, as far as the terminal takes it.
void WriteTerminal(std::string_view bytes);
