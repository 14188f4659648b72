// Inside the posix implementation (and the callers not yet moved behind os/): a stat record
// in the machine's terms.
#pragma once
#include <sys/stat.h>

#include "os/file.h"

namespace os::posix {
void FromStat(const struct stat& st, FileInfo* info);
}
