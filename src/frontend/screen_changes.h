// What each front end asks before it presents: has the picture changed since it last showed it?
// An idle screen is then shown once, not at every wait.
#pragma once
#include <cstdint>

#include "machine/screen/framebuffer.h"

class ScreenChanges {
public:
    // True before the first showing, after Forget, and whenever the picture changed since Shown.
    bool Pending(const Framebuffer& screen) const { return !shown_ || screen.Generation() != generation_; }
    void Shown(const Framebuffer& screen)
    {
        generation_ = screen.Generation();
        shown_ = true;
    }
    // What was shown is gone (a lost texture, a cleared terminal): the next showing is whole.
    void Forget() { shown_ = false; }
    bool EverShown() const { return shown_; }

private:
    uint64_t generation_ = 0;
    bool shown_ = false;
};
