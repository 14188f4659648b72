// How a run ends: the program's own statuses and the machine's, the table README gives.
#pragma once

enum class ExitStatus : int {
    Normal = 0,             // the program's end, saved or not
    DisplayFailed = 1,      // the program's: the display could not start, or no memory for a window
    BadSetting = 2,         // a setting or an option that cannot be used, or the host failing before the start
    KeysExhausted = 3,      // the key script ran out, or standard input gave no keys
    CriticalAbort = 4,      // a DOS critical error answered with Abort
    SaveFailed = 5,         // a save the user asked for that could not be written
    OutputFailed = 6,       // output asked for that could not be written (standard output, a screenshot)
    OutOfMemory = 99,       // the program's
    InternalFailure = 255,  // the program's: a key-stack overflow or a configuration allocation failure
};

[[noreturn]] void ExitWith(ExitStatus status);
constexpr int StatusCode(ExitStatus status) { return static_cast<int>(status); }
