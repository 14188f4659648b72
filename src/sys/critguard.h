// The critical-error guard: answers interrupt 24h itself, so that a drive that is not ready fails
// the DOS call at once instead of prompting the user.
#pragma once
#include <cstdint>

// Mode 1 installs CritErrHandler, mode 0 puts back the handler from before the first
// installation; 0 for both. Any other mode only saves the current handler and returns 1.
int16_t CritErrGuard(int16_t mode);

// Fail when the error allows it, else Ignore; no output.
uint8_t CritErrHandler(uint8_t ah, uint16_t errorCode);
