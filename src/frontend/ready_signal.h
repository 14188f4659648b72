// Tests wait for this instead of guessing how long a front end takes to show the screen:
// with ENVTUNE_READY_FD=N, "ready" goes to descriptor N once, when the program first waits.
#pragma once
#include <cstdlib>

#include "machine/settings/settings.h"
#include "os/streams.h"

inline void SignalReadyOnce(const Settings& settings, bool* sent)
{
    if (*sent)
        return;
    *sent = true;
    const char* fd = settings.Get("ENVTUNE_READY_FD");
    if (fd && *fd)
        os::WriteDescriptor(std::atoi(fd), "ready\n", 6);
}
