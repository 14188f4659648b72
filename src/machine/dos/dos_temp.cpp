// The temporary files of replacement streams. Their names are dot names, so DOS never sees them,
// and carry the process id, so that they are known as this program's own: a signal that ends the
// program during a save removes the one being written, and one that a killed run left behind is
// removed by the next save into its folder.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "machine/dos/dos_internal.h"

namespace {

constexpr char kPrefix[] = ".envtune-";
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

// What the signal handler may look at: fixed buffers and flags, no allocation.
struct Slot {
    volatile sig_atomic_t used;   // the file is there to be removed on a signal
    bool taken;                   // held by a stream, whatever a signal did
    char path[PATH_MAX];
};
Slot slots[4];
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];
int slotsInUse = 0;

// Everything here is async-signal-safe: unlink, sigaction, raise.
void OnEndSignal(int sig)
{
    int savedErrno = errno;
    for (Slot& s : slots) {
        if (s.used) {
            unlink(s.path);
            s.used = 0;
        }
    }
    // The signal then does what it would have done without a save in progress: it stays
    // pending while this handler runs and reaches that action once the handler returns.
    for (int i = 0; i < kSignalCount; ++i) {
        if (kEndSignals[i] == sig && installed[i]) {
            sigaction(sig, &previous[i], nullptr);
            installed[i] = false;
        }
    }
    raise(sig);
    errno = savedErrno;
}

void InstallHandlers()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current;
        // A signal the program ignores cannot end a save: nothing to clean up after it.
        if (sigaction(kEndSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        for (int sig : kEndSignals)
            sigaddset(&sa.sa_mask, sig);
        previous[i] = current;
        installed[i] = sigaction(kEndSignals[i], &sa, nullptr) == 0;
    }
}

void RestoreHandlers()
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (installed[i])
            sigaction(kEndSignals[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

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

int RegisterTemporary(const std::string& path)
{
    if (path.size() >= sizeof slots[0].path)
        return -1;
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        if (slots[i].taken)
            continue;
        slots[i].taken = true;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].used = 1;
        if (slotsInUse++ == 0)
            InstallHandlers();
        return i;
    }
    return -1;
}

bool TemporaryKept(int slot) { return slot < 0 || slots[slot].used != 0; }

void ReleaseTemporary(int slot)
{
    if (slot < 0)
        return;
    slots[slot].used = 0;
    slots[slot].taken = false;
    if (--slotsInUse == 0)
        RestoreHandlers();
}

void RemoveStaleTemporaries(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* d = readdir(dir)) {
        pid_t owner = TemporaryOwner(d->d_name);
        // Another process's temporary is its business while it runs: it may be saving now.
        if (owner <= 0 || owner == getpid() || Running(owner))
            continue;
        struct stat st;
        if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid())
            continue;
        unlinkat(dirfd(dir), d->d_name, 0);
    }
    closedir(dir);
}

std::string TemporaryName(const std::string& folder, unsigned counter)
{
    return folder + "/" + kPrefix + std::to_string(getpid()) + "-" + std::to_string(counter);
}

}  // namespace dosfs
