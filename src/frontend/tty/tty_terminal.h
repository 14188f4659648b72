// The host terminal for the length of the view: raw keys, the alternate screen, no cursor;
// put back as it was on every way out (exit, SIGINT, SIGTERM, SIGHUP, SIGQUIT, and while
// suspended by Ctrl+Z).
#pragma once
#include <string>
#include <string_view>

// False with a message when standard input or output is not a terminal.
bool EnterTerminal(std::string* error);
// Safe to call more than once and from a signal handler.
void LeaveTerminal();

// Readable when a signal asked the view to look again (a resize, a resume); drain it with
// TakeTerminalEvents.
int TerminalWakeFd();
struct TerminalEvents {
    bool resized = false;   // SIGWINCH, or resumed after a stop: the screen must be redrawn
};
TerminalEvents TakeTerminalEvents();

bool TerminalSize(int* cols, int* rows);
// Writes all of it to standard output, as far as the terminal takes it.
void WriteTerminal(std::string_view bytes);
