// The terminal view on a pseudo-terminal whose other side is the test: the program's
// environment for such a run, and what a model terminal shows of it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e.h"
#include "machine/screen/framebuffer.h"
#include "support/golden.h"
#include "support/pty_terminal.h"
#include "support/terminal_model.h"

class TtyPty : public ::testing::Test {
protected:
    EnvList Env(const EnvList& extra = {}) const
    {
        EnvList env = {{"PATH", "/usr/bin:/bin"},
                       {"HOME", scratch_.Temp("")},
                       {"TERM", "xterm-256color"},
                       {"LC_ALL", "C.UTF-8"},
                       {"ENVTUNE_FRONTEND", "tty"},
                       {"ENVTUNE_DRIVES", "C=" + scratch_.Drive()},
                       {"ENVTUNE_READY_FD", "3"}};
        // A name already in the list gets its new value in place and a new name is appended, so no
        // variable appears twice: an extra TERM changes TERM and keeps the rest.
        for (const auto& [k, v] : extra) {
            bool replaced = false;
            for (auto& [ek, ev] : env)
                if (ek == k)
                    ev = v, replaced = true;
            if (!replaced)
                env.emplace_back(k, v);
        }
        return env;
    }

    // Pumps until the terminal shows the expected screen.
    static bool Shows(PtyRun& run, ModelTerminal& term, const Framebuffer& expected, std::string* why, int* scale,
                      int seconds = 15)
    {
        // The check runs again until it succeeds or the seconds are over. Output that cannot be
        // applied or read as a screen counts as not there yet, and why is left with a reason for
        // the caller's message.
        return run.PumpUntil([&] {
            Framebuffer seen;
            if (!term.Apply(run.Output(), why) ||
                !ScreenFromPixels(term.Pixels(), term.Width(), term.Height(), &seen, scale, why))
                return false;
            const int n = PixelsDiffering(seen, expected);
            *why = std::to_string(n) + " pixels differ";
            return n == 0;
        }, seconds);
    }
    static bool KittyShows(PtyRun& run, const Framebuffer& expected, std::string* why, int* scale)
    {
        // A new model is built on each call and knows nothing of earlier ones, so the run must
        // have been opened with the same 200 x 60 cells.
        ModelTerminal term(200, 60, 10, 20);
        return Shows(run, term, expected, why, scale);
    }

    // Runs within one test share this drive and its files unless they override ENVTUNE_DRIVES.
    Scratch scratch_;
};
