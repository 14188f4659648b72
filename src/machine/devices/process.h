// Child programs of the machine, run directly and waited for.
#pragma once

// The program's exit status, or -1 when it could not be started or did not exit normally.
int RunHostProgram(const char* hostPath);
