// Tests wait for this instead of guessing how long a front end takes to show the screen:
// with ENVTUNE_READY_FD=N, "ready" goes to descriptor N once, when the program first waits.
#pragma once
#include <unistd.h>

#include <cstdlib>

inline void SignalReadyOnce(bool* sent)
{
    if (*sent)
        return;
    *sent = true;
    const char* fd = std::getenv("ENVTUNE_READY_FD");
    if (fd && *fd) {
        ssize_t ignored = write(std::atoi(fd), "ready\n", 6);
        (void)ignored;
    }
}
