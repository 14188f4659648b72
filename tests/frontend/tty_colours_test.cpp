// What the environment says of the terminal, and the palette's colours as its cells take them.
#include <gtest/gtest.h>

#include <string>

#include "frontend/tty/colours.h"
#include "frontend/tty/tty_settings.h"

namespace {

// The values are passed in as arguments, so the result does not depend on the terminal the test
// itself runs in. A null pointer stands for a variable that is not set.
TEST(TtyTerminalKind, FromTheEnvironment)
{
    struct Case {
        const char* text;
        const char *term, *tmux, *sty, *colorterm;
        bool dumb, multiplexer;
        TtyColours colours;
    };
    // A COLORTERM of truecolor or 24bit outranks TERM; with any other value, a TERM containing
    // 256color gives the indexed palette, and the rest keep the terminal's own colours. The
    // multiplexer flag needs just one sign: a non-empty TMUX or STY, or a TERM of tmux or screen.
    const Case cases[] = {
        {"xterm", "xterm", nullptr, nullptr, nullptr, false, false, TtyColours::Own},
        {"xterm-256color", "xterm-256color", nullptr, nullptr, nullptr, false, false, TtyColours::Indexed256},
        {"COLORTERM truecolor", "xterm-256color", nullptr, nullptr, "truecolor", false, false, TtyColours::Direct},
        {"COLORTERM 24bit", "foot", nullptr, nullptr, "24bit", false, false, TtyColours::Direct},
        {"COLORTERM of another kind", "xterm", nullptr, nullptr, "rxvt-xpm", false, false, TtyColours::Own},
        {"inside tmux", "tmux-256color", "/tmp/tmux-0/default,1,0", nullptr, nullptr, false, true,
         TtyColours::Indexed256},
        {"TERM of tmux alone", "tmux", nullptr, nullptr, nullptr, false, true, TtyColours::Own},
        {"TERM of screen", "screen.xterm-256color", nullptr, nullptr, nullptr, false, true, TtyColours::Indexed256},
        {"STY of screen, TERM passed on", "xterm", nullptr, "1234.pts-0.host", nullptr, false, true, TtyColours::Own},
        {"TMUX empty is no tmux", "xterm", "", "", nullptr, false, false, TtyColours::Own},
        {"dumb", "dumb", nullptr, nullptr, nullptr, true, false, TtyColours::Own},
        {"no TERM", nullptr, nullptr, nullptr, nullptr, false, false, TtyColours::Own},
    };
    for (const Case& c : cases) {
        const TerminalKind k = KindOfTerminal(c.term, c.tmux, c.sty, c.colorterm);
        EXPECT_EQ(k.dumb, c.dumb) << c.text;
        EXPECT_EQ(k.multiplexer, c.multiplexer) << c.text;
        EXPECT_EQ(k.colours, c.colours) << c.text;
    }
}

TEST(TtyColours, NearestOfTheCubeAndTheGreyRamp)
{
    struct Case {
        const char* text;
        Rgb c;
        int want;
    };
    // The cube has the levels 0, 95, 135, 175, 215 and 255. The glass (167, 179, 150) is nearest
    // to 175, 175, 135, so 16 + 36 * 3 + 6 * 3 + 2 = 144. The greys run from 232 in steps of 10
    // starting at 8: 0x80 is 128 = 8 + 10 * 12, so 244. Black gives 16 and not 0, because
    // terminals let the user redefine the first 16 colours.
    const Case cases[] = {
        {"black is the cube's corner", {0, 0, 0}, 16},
        {"white is the cube's corner", {255, 255, 255}, 231},
        {"pure red", {255, 0, 0}, 196},
        {"a mid grey is on the ramp", {0x80, 0x80, 0x80}, 244},
        {"the lcd glass", {0xA7, 0xB3, 0x96}, 144},
        {"the lcd ink", {0x23, 0x2A, 0x26}, 235},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Nearest256(c.c), c.want) << c.text;
}

TEST(TtyColours, SgrByWhatTheTerminalTakes)
{
    struct Case {
        const char* text;
        bool background;
        TtyColours colours;
        const char* want;
    };
    // 38 sets the foreground and 48 the background. The colour 0x23, 0x2A, 0x26 is 35, 42, 38 in
    // decimal, and its nearest indexed colour is 235, as in the test above. With the terminal's
    // own colours nothing at all is written.
    const Case cases[] = {
        {"24-bit ink", false, TtyColours::Direct, "\x1b[38;2;35;42;38m"},
        {"24-bit glass", true, TtyColours::Direct, "\x1b[48;2;35;42;38m"},
        {"256 colours", false, TtyColours::Indexed256, "\x1b[38;5;235m"},
        {"the terminal's own", true, TtyColours::Own, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendSgrColour(&out, c.background, Rgb{0x23, 0x2A, 0x26}, c.colours);
        EXPECT_EQ(out, c.want) << c.text;
    }
}

}  // namespace
