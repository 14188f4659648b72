// While a front end draws on the terminal, what would go to standard error (the DOS prompt, a
// fatal error, a child program's messages) is kept aside and written once the terminal is the
// user's again: on the picture it would spoil the view, and the alternate screen would take it
// away with it.
#pragma once

// The front end has the terminal now. Also from a signal handler (a resumed program).
void HoldStandardError();
// The terminal is the user's again: what was kept is written out. Async-signal-safe.
void ReleaseStandardError();
bool StandardErrorHeld();
