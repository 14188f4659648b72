// The terminal view's own settings, and which way of drawing it takes.
#pragma once
#include <string>

#include "frontend/palette.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/tty_keys.h"
#include "machine/settings/settings.h"

struct TtySettings {
    bool automatic = true;                 // ENVTUNE_TTY_GRAPHICS=auto: what the terminal offers
    TtyGraphics graphics = TtyGraphics::Braille;   // otherwise the one asked for by name
    Palette palette = PaletteFor(true);    // ENVTUNE_PALETTE, as in the window
    int escapeDelayMs = kEscapeTimeoutMs;  // ESCDELAY
};

// How far the braille picture can take the palette's colours.
enum class TtyColours {
    Own,          // the terminal's own foreground and background
    Indexed256,   // the nearest of the 256 colours (TERM names a 256-colour terminal)
    Direct,       // 24-bit (COLORTERM truecolor or 24bit)
};

// What the environment tells of the terminal.
struct TerminalKind {
    bool dumb = false;           // TERM=dumb: no escape sequence may be sent
    bool linuxConsole = false;   // TERM=linux
    bool multiplexer = false;    // tmux or GNU screen in between: only what it passes on reaches the terminal
    TtyColours colours = TtyColours::Own;
};
// From TERM, TMUX, STY and COLORTERM (null when unset).
TerminalKind KindOfTerminal(const char* term, const char* tmux, const char* sty, const char* colorterm);
TerminalKind ReadTerminalKind(const Settings& from);

// From the values (null when unset); false with a message naming the variable when one cannot
// be used.
bool ParseTtySettings(const char* graphics, const char* palette, const char* escdelay, TtySettings* settings,
                      std::string* error);
bool ReadTtySettings(const Settings& from, TtySettings* settings, std::string* error);

// A cell's size in pixels: the kernel's window size where the terminal filled it in, else the
// terminal's answers. False when nothing told it, or the answers make a text area larger than a
// window can be.
bool CellPixels(int cols, int rows, int pxW, int pxH, const TerminalReplies& r, int* cellW, int* cellH);

// The way of drawing: the one asked for, or the best the answers offer (kitty's protocol keeps
// exact pixel offsets and compresses, so it goes first), else braille. Pixels need the cell
// size. False with a message when a protocol asked for by name cannot work.
bool ChooseGraphics(const TtySettings& s, const TerminalReplies& r, bool cellKnown, TtyGraphics* chosen,
                    std::string* error);
