// The host's own allocations (the C++ library's containers and strings) run out of memory the
// way the palmtop program's do: "OrbMemFail: Out of memory !" and status 99, through the normal
// exit path, so the terminal view gives the terminal back and the kept lines are written.
#pragma once

// From the point where the machine is installed (the message goes through its fatal path).
void EndRunsOutOfMemoryAsThePalmtopDoes();
