// Console events in place of signals: Ctrl+C, Ctrl+Break, closing the console, logging off and
// shutting down each end the program through a handler that Windows runs on a thread of its
// own, so a mutex and an event stand in for the signal mask.
#include "os/signals.h"

#include <mutex>
#include <vector>

#include "os/windows/wide.h"

namespace os {

namespace {

struct Slot {
    bool used = false;    // the file is there to be removed on an event
    bool taken = false;   // held by a caller, whatever an event did
    std::wstring path;
};

std::mutex slotsLock;
Slot slots[4];
int slotsInUse = 0;
bool installed = false;

int holds = 0;              // touched by the program's own thread only
HANDLE released = nullptr;  // set while nothing is held

// Windows gives a closing console about five seconds: a held stretch of work (a file written in
// place) is waited for that long at most before the temporaries go.
constexpr DWORD kHoldWaitMs = 4000;

BOOL WINAPI OnConsoleEvent(DWORD)
{
    if (released)
        WaitForSingleObject(released, kHoldWaitMs);
    std::lock_guard<std::mutex> guard(slotsLock);
    for (Slot& s : slots) {
        if (s.used) {
            DeleteFileW(s.path.c_str());
            s.used = false;
        }
    }
    // Then the event does what it would have done without a save in progress: it ends us.
    return FALSE;
}

void Released()
{
    if (!released)
        released = CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

}  // namespace

// Windows has no file size limit of the user's, and no signal for it.
void IgnoreFileSizeSignal() {}

void HoldSignals()
{
    Released();
    if (holds++ == 0 && released)
        ResetEvent(released);
}

void ReleaseSignals()
{
    if (holds == 0 || --holds > 0)
        return;
    if (released)
        SetEvent(released);
}

int AddTemporary(const std::string& path)
{
    Released();
    std::lock_guard<std::mutex> guard(slotsLock);
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        if (slots[i].taken)
            continue;
        slots[i].taken = true;
        slots[i].path = windows::WidePath(path);
        slots[i].used = true;
        if (slotsInUse++ == 0 && !installed)
            installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
        return i;
    }
    return -1;
}

bool TemporaryKept(int slot)
{
    std::lock_guard<std::mutex> guard(slotsLock);
    return slot < 0 || slots[slot].used;
}

void DropTemporary(int slot)
{
    if (slot < 0)
        return;
    std::lock_guard<std::mutex> guard(slotsLock);
    slots[slot].used = false;
    slots[slot].taken = false;
    if (--slotsInUse == 0 && installed) {
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        installed = false;
    }
}

}  // namespace os
