// The standard streams as the host has them: a terminal or not, binary or text, held back while
// a view draws on the terminal, and a numbered descriptor a test handed over.
#pragma once
#include <cstddef>

namespace os {

// Standard input (0), output (1) or error (2) is a terminal (a console on Windows).
bool IsTerminal(int stream);
// Bytes go out as they are, never with a carriage return before a line feed (Windows).
void SetBinaryOutput();
// Writes the bytes to an inherited descriptor, as far as it takes them.
void WriteDescriptor(int fd, const char* bytes, size_t n);

}  // namespace os

// While a front end draws on the terminal, what would go to standard error (the DOS prompt, a
// fatal error, a child program's messages) is kept aside and written once the terminal is the
// user's again: on the picture it would spoil the view, and the alternate screen would take it
// away with it.
// The front end has the terminal now. Also from a signal handler (a resumed program).
void HoldStandardError();
// The terminal is the user's again: what was kept is written out. Async-signal-safe.
void ReleaseStandardError();
bool StandardErrorHeld();
