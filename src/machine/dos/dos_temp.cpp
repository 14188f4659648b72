// The temporary files of replacement streams. Their names are dot names, so DOS never sees them,
// and carry the process id and a count, so that they are known as this program's own: a signal
// that ends the program during a save removes the one being written, and one that a killed run
// left behind (no run holds its lock) is removed by the next save into its folder.
#include <cerrno>
#include <climits>
#include <cstring>

#include "machine/dos/dos_internal.h"
#include "os/file.h"

namespace {

constexpr char kPrefix[] = ".envtune-";

// ".envtune-PID-N" exactly as OpenTemporary names them; the process id, or 0 for any other name.
long TemporaryOwner(const char* name)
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
    return static_cast<long>(pid);
}

}  // namespace

namespace dosfs {

void RemoveStaleTemporaries(os::Host& host, const std::string& folder)
{
    std::vector<std::string> names;
    if (host.FolderNames(folder, &names) != 0)
        return;
    for (const std::string& name : names) {
        if (TemporaryOwner(name.c_str()) <= 0)
            continue;
        // A run that is saving holds a lock on its temporary, whatever its process id means in
        // this process's view (another PID namespace, a container sharing the folder).
        std::string path = folder + "/" + name;
        os::Handle h;
        if (host.Open(path, os::OPEN_READ | os::OPEN_NOFOLLOW, &h) != 0)
            continue;
        os::HostHandle held(host, h);
        os::FileInfo info, named;
        if (host.Lock(h, false) != 0 || host.Info(h, &info) != 0 || info.kind != os::Kind::Regular ||
            info.owner != host.EffectiveUser() || host.PathInfo(path, false, &named) != 0 || !os::SameFile(info, named))
            continue;
        host.Remove(path);
    }
}

std::string TemporaryName(const std::string& folder, unsigned counter)
{
    return folder + "/" + kPrefix + std::to_string(os::ProcessId()) + "-" + std::to_string(counter);
}

}  // namespace dosfs
