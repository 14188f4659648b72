#include "os/signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace os {

namespace {

int holds = 0;
sigset_t heldFrom;

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof kEndSignals / sizeof kEndSignals[0];

// What the signal handler may look at: fixed buffers and flags, no allocation.
struct Slot {
    volatile sig_atomic_t used;   // the file is there to be removed on a signal
    bool taken;                   // held by a caller, whatever a signal did
    char path[PATH_MAX];
};
Slot slots[4];
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];
bool handlersOn = false;
int slotsInUse = 0;
// The thread that saves, holds and cleans up. A signal sent to the process may reach any thread
// that does not block it (the window's renderer runs a dozen): such a one is handed on to this
// thread, where a hold keeps it waiting.
pthread_t owner;

// Everything here is async-signal-safe: pthread_self, pthread_kill, unlink, sigaction, raise.
void OnEndSignal(int sig)
{
    int savedErrno = errno;
#ifndef __EMSCRIPTEN__   // the web page runs one thread, and has no pthread_kill
    if (!pthread_equal(pthread_self(), owner)) {
        pthread_kill(owner, sig);
        errno = savedErrno;
        return;
    }
#endif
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
    owner = pthread_self();
    handlersOn = true;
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
    handlersOn = false;
    for (int i = 0; i < kSignalCount; ++i) {
        if (installed[i])
            sigaction(kEndSignals[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

}  // namespace

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

void HoldSignals()
{
    if (holds++ > 0)
        return;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &heldFrom);
    // Held in this thread only, a signal would reach the program's action in another one.
    if (!handlersOn)
        InstallHandlers();
}

void ReleaseSignals()
{
    if (holds == 0 || --holds > 0)
        return;
    if (slotsInUse == 0)
        RestoreHandlers();
    sigprocmask(SIG_SETMASK, &heldFrom, nullptr);
}

int AddTemporary(const std::string& path)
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
        if (slotsInUse++ == 0 && !handlersOn)
            InstallHandlers();
        return i;
    }
    return -1;
}

bool TemporaryKept(int slot) { return slot < 0 || slots[slot].used != 0; }

void DropTemporary(int slot)
{
    if (slot < 0)
        return;
    slots[slot].used = 0;
    slots[slot].taken = false;
    if (--slotsInUse == 0 && holds == 0)
        RestoreHandlers();
}

}  // namespace os
