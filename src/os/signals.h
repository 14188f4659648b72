// The signals (console events) that end a program, and what must not outlive it: temporary
// files are removed when one of them ends the program, and a stretch of work that must not be
// cut (a file written in place) holds them until it is done.
#pragma once
#include <string>

namespace os {

// A write past the user's file size limit (ulimit -f) fails with EFBIG instead of ending the
// program (SIGXFSZ), so that a save says why it could not be made.
void IgnoreFileSizeSignal();

// Holds every signal that can be held until the matching Release; nests.
void HoldSignals();
void ReleaseSignals();

struct SignalHold {
    SignalHold() { HoldSignals(); }
    ~SignalHold() { ReleaseSignals(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// The clean-up list: a path here is removed when a signal ends the program. Add it while
// signals are held, before the file exists; the slot, or -1 when none is free.
int AddTemporary(const std::string& path);
// False when a signal removed the file meanwhile (its handler returned instead of ending us).
bool TemporaryKept(int slot);
void DropTemporary(int slot);

}  // namespace os
