// The "wrote" lines once more as a desktop notification, for a run started from the desktop's
// menu, whose standard error goes to a log nobody reads.
#pragma once
#include <string>
#include <vector>

struct DesktopNotice;

// The notice for the host paths written, as they are: NOTE.ENV's path in the summary, a "wrote"
// line for each in the body, and NOTE.ENV's folder (else the first file's) to open.
DesktopNotice NoticeOfWrites(const std::vector<std::string>& written);

// Shows that notice when there is something written and the session has a bus; one that cannot
// be shown leaves the run's output and status as they are.
void NotifyDesktopOfWrites(const std::vector<std::string>& written);
