// Inside the Windows implementation: the two programs' standard streams. The console program
// (envtune.exe) writes to a console as wide text; the window program (envtunew.exe, linked for
// the Windows subsystem) has no console and shows what it would have written in a message box.
#pragma once
#include <string>

namespace os::windows {

// Linked for the Windows subsystem: started without a console, ever.
bool IsWindowProgram();
// Called once before main: the streams that need it are taken over for the program's life.
void StartWindowProgramStreams();
void StartConsoleText();
// The message box at the end offers to show this file (NOTE.ENV after a save) in Explorer.
void OfferToShowFile(const std::string& path);

}  // namespace os::windows
