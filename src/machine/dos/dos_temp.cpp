// The temporary files of replacement streams. Their names are dot names, so DOS never sees them,
// and carry the process id, so that they are known as this program's own: a signal that ends the
// program during a save removes the one being written, and one that a killed run left behind is
// removed by the next save into its folder.
#include <cerrno>
#include <climits>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "os/file.h"
#include "os/process.h"

namespace {

constexpr char kPrefix[] = ".envtune-";

// ".envtune-PID-N" exactly as OpenTemporary names them; the process id, or 0 for any other name.
int TemporaryOwner(const char* name)
{
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0)
        return 0;
    const char* p = name + sizeof kPrefix - 1;
    long long pid = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) {
        if (digits == 0 && *p == '0')
            return 0;
        pid = pid * 10 + (*p - '0');
    }
    if (digits == 0 || pid > INT_MAX || *p != '-' || p[1] < '1' || p[1] > '9')
        return 0;
    for (++p; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
    }
    return static_cast<int>(pid);
}

}  // namespace

namespace dosfs {

void RemoveStaleTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    if (os::FolderNames(folder, &names) != 0)
        return;
    for (const std::string& name : names) {
        int owner = TemporaryOwner(name.c_str());
        // Another process's temporary is its business while it runs: it may be saving now.
        if (owner <= 0 || owner == os::ProcessId() || os::ProcessRunning(owner))
            continue;
        os::FileInfo info;
        std::string path = folder + "/" + name;
        if (os::PathInfo(path, false, &info) != 0 || info.kind != os::Kind::Regular || info.owner != os::UserId())
            continue;
        os::Remove(path);
    }
}

std::string TemporaryName(const std::string& folder, unsigned counter)
{
    return folder + "/" + kPrefix + std::to_string(os::ProcessId()) + "-" + std::to_string(counter);
}

}  // namespace dosfs
