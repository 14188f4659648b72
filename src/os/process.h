// Child programs and the program's own file.
#pragma once
#include <string>

namespace os {

// Runs the program at the host path with no argument but its own name, never through a shell,
// and waits for it; with outputToError its standard output goes to standard error. Its exit
// status, or -1 when it could not run or did not exit.
int RunProgram(const std::string& path, bool outputToError);

// The running program's own file, links resolved; empty when the host cannot say.
std::string ProgramPath();

// Sets a variable for this process and the programs it starts.
void SetEnvironment(const std::string& name, const std::string& value);

// The system always has a desktop for a window (Windows); elsewhere a display is named in the
// environment.
bool HasDesktop();

}  // namespace os
