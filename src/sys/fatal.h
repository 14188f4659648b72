// The one way the system ends itself on an unrecoverable error.
#pragma once
#include <cstdint>

// Back to text mode when the graphics service is there, "Fatal error: <message>" on the
// standard error stream, and the exit code through the normal exit path.
[[noreturn]] void FatalError(const char* message, int16_t code);
