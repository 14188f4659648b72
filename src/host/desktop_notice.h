// The "wrote" lines once more as a desktop notification, for a run started from the desktop's
// menu, whose standard error goes to a log nobody reads.
#pragma once
#include <string>
#include <vector>

struct DesktopNotice;

// The notice for the paths written ("wrote PATH" lines without the prefix): NOTE.ENV's path in
// the summary, every line in the body, and NOTE.ENV's folder (else the first file's) to open.
DesktopNotice NoticeOfWrites(const std::vector<std::string>& wroteLines);

// Shows that notice when there is something written and the session has a bus; a failure
// other than the absence of a notification service is one "envtune:" line on standard error.
void NotifyDesktopOfWrites(const std::vector<std::string>& notes);
