// The "wrote" lines once more as a desktop notification, for a run started from the desktop's
// menu, whose standard error goes to a log nobody reads.
#pragma once
#include <string>
#include <vector>

struct DesktopNotice;

// The notice for the host paths written and the window's screenshots, as they are: NOTE.ENV's
// path in the summary, a line for each file in the body, and NOTE.ENV's folder (else the first
// file's, else the last screenshot's) to open.
DesktopNotice NoticeOfRun(const std::vector<std::string>& written, const std::vector<std::string>& screenshots);

// Shows that notice when there is something to tell and the session has a bus; one that cannot
// be shown leaves the run's output and status as they are.
void NotifyDesktopOfRun(const std::vector<std::string>& written, const std::vector<std::string>& screenshots);
