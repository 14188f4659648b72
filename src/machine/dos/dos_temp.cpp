// The temporary files of replacement streams. Their names are dot names, so DOS never sees them,
// and carry the process id, so that they are known as this program's own: a signal that ends the
// program during a save removes the one being written, and one that a killed run left behind is
// removed by the next save into its folder.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "os/file.h"

namespace {

constexpr char kPrefix[] = ".envtune-";

// ".envtune-PID-N" exactly as OpenTemporary names them; the process id, or 0 for any other name.
pid_t TemporaryOwner(const char* name)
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
    return static_cast<pid_t>(pid);
}

bool Running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

namespace dosfs {

void RemoveStaleTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    if (os::FolderNames(folder, &names) != 0)
        return;
    for (const std::string& name : names) {
        pid_t owner = TemporaryOwner(name.c_str());
        // Another process's temporary is its business while it runs: it may be saving now.
        if (owner <= 0 || owner == getpid() || Running(owner))
            continue;
        os::FileInfo info;
        std::string path = folder + "/" + name;
        if (os::PathInfo(path, false, &info) != 0 || info.kind != os::Kind::Regular || info.owner != geteuid())
            continue;
        os::Remove(path);
    }
}

std::string TemporaryName(const std::string& folder, unsigned counter)
{
    return folder + "/" + kPrefix + std::to_string(getpid()) + "-" + std::to_string(counter);
}

}  // namespace dosfs
