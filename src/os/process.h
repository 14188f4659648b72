// Child programs and the program's own file.
#pragma once
#include <map>
#include <string>

namespace os {

// Runs the program at the host path with no argument but its own name, never through a shell,
// and waits for it; with outputToError its standard output goes to standard error. Its exit
// status, or -1 when it could not run or did not exit.
int RunProgram(const std::string& path, bool outputToError);

// The running program's own file, links resolved; empty when the host cannot say.
std::string ProgramPath();

// The process's environment as it started, by name: the host reads it once. The programs the
// machine runs get it as it is.
std::map<std::string, std::string> Environment();

// The system always has a desktop for a window (Windows); elsewhere a display is named in the
// environment.
bool HasDesktop();

}  // namespace os
