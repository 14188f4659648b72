/*
 * Hands out queued keys oldest first and turns to the source only when the queue is empty: a read
 * waits there, a status check just polls.
 */
#include "machine/devices/keyboard.h"

#include <cstdio>
#include <cstdlib>

#include "machine/notes/host_notes.h"
#include "machine/settings/exit_status.h"

uint16_t Keyboard::ReadKey()
{
    while (queue_.empty()) {
        if (!source_) {
            // Nobody can ever type: the same end as an exhausted key script.
            std::fputs("envtune: key script exhausted\n", stderr);
            std::exit(HostRunStatus(StatusCode(ExitStatus::KeysExhausted)));
        }
        source_->WaitKey();
    }
    uint16_t key = queue_.front();
    queue_.pop_front();
    return key;
}

bool Keyboard::KeyWaiting(uint16_t* key)
{
    if (queue_.empty() && source_)
        source_->PollKeys();
    if (queue_.empty())
        return false;
    // The key is copied but stays queued, so the next ReadKey still returns it.
    if (key)
        *key = queue_.front();
    return true;
}
