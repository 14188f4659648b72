/*
 * Turns setting strings, the environment and the terminal's answers into the choices the terminal
 * view draws by. ReadTtySettings and ReadTerminalKind only fetch strings and pass them to
 * ParseTtySettings and KindOfTerminal, which work on plain values. Settings are built in a local
 * copy and handed over only on success, so a refused value leaves the caller's settings as they
 * were. CellPixels works out the cell size, and ChooseGraphics must be told whether one is known
 * before it picks a pixel protocol by itself.
 */
#include "frontend/tty/tty_settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

bool ParseTtySettings(const char* graphics, const char* palette, const char* escdelay, TtySettings* settings,
                      std::string* error)
{
    TtySettings s;
    struct Name {
        const char* name;
        bool automatic;
        TtyGraphics graphics;
    };
    // The Braille beside "auto" only fills the field: ChooseGraphics does not read graphics while
    // automatic is true.
    static const Name kNames[] = {{"auto", true, TtyGraphics::Braille},
                                  {"sixel", false, TtyGraphics::Sixel},
                                  {"kitty", false, TtyGraphics::Kitty},
                                  {"braille", false, TtyGraphics::Braille}};
    // Null and empty both keep the automatic default. Names must match exactly, so "Sixel" is
    // refused.
    if (graphics && *graphics) {
        const Name* found = nullptr;
        for (const Name& n : kNames)
            if (std::strcmp(graphics, n.name) == 0)
                found = &n;
        if (!found) {
            *error = std::string("ENVTUNE_TTY_GRAPHICS must be auto, sixel, kitty or braille, not \"") + graphics + "\"";
            return false;
        }
        s.automatic = found->automatic;
        s.graphics = found->graphics;
    }
    bool lcd = true;
    if (!ParsePaletteName(palette, &lcd)) {
        *error = std::string("ENVTUNE_PALETTE must be lcd or plain, not \"") + palette + "\"";
        return false;
    }
    s.palette = PaletteFor(lcd);
    // As in ncurses, a value that is no number leaves the default.
    s.escapeDelayMs = EscapeDelayMs(escdelay);
    *settings = s;
    return true;
}

bool ReadTtySettings(const Settings& from, TtySettings* settings, std::string* error)
{
    return ParseTtySettings(from.Get("ENVTUNE_TTY_GRAPHICS"), from.Get("ENVTUNE_PALETTE"), from.Environment("ESCDELAY"),
                            settings, error);
}

TerminalKind KindOfTerminal(const char* term, const char* tmux, const char* sty, const char* colorterm)
{
    const std::string t = term ? term : "";
    auto has = [](const char* v) { return v && *v; };
    TerminalKind k;
    k.dumb = t == "dumb";
    k.linuxConsole = t == "linux";
    // rfind from position 0 tests the prefix alone, so "screen-256color" counts. TERM is looked at
    // too because a remote login usually passes it on, but not TMUX or STY.
    k.multiplexer = has(tmux) || has(sty) || t.rfind("screen", 0) == 0 || t.rfind("tmux", 0) == 0;
    const std::string c = colorterm ? colorterm : "";
    // COLORTERM goes first: with "truecolor" and TERM "xterm-256color" the result is Direct.
    if (c == "truecolor" || c == "24bit")
        k.colours = TtyColours::Direct;
    else if (t.find("256color") != std::string::npos)
        k.colours = TtyColours::Indexed256;
    return k;
}

TerminalKind ReadTerminalKind(const Settings& from)
{
    return KindOfTerminal(from.Environment("TERM"), from.Environment("TMUX"), from.Environment("STY"),
                          from.Environment("COLORTERM"));
}

bool CellPixels(int cols, int rows, int pxW, int pxH, const TerminalReplies& r, int* cellW, int* cellH)
{
    // No window is wider or taller than the kernel's window size can say; an answer that makes
    // the text area larger is not believed, and the picture's sums stay within an int.
    constexpr int64_t kMostPixels = 65535;
    const auto fits = [&](int64_t w, int64_t h) { return w * cols <= kMostPixels && h * rows <= kMostPixels; };
    // At least one pixel per cell keeps each quotient above zero, and a size of 0 falls through to
    // the answers. Division drops the remainder: 1285 pixels over 80 columns give 16.
    if (cols > 0 && rows > 0 && pxW >= cols && pxH >= rows) {
        *cellW = pxW / cols;
        *cellH = pxH / rows;
    } else if (r.cellW > 0 && r.cellH > 0 && fits(r.cellW, r.cellH)) {
        *cellW = r.cellW;
        *cellH = r.cellH;
    } else if (cols > 0 && rows > 0 && r.areaW >= cols && r.areaH >= rows && fits(r.areaW / cols, r.areaH / rows)) {
        *cellW = r.areaW / cols;
        *cellH = r.areaH / rows;
    } else {
        return false;
    }
    return true;
}

bool ChooseGraphics(const TtySettings& s, const TerminalReplies& r, bool cellKnown, TtyGraphics* chosen,
                    std::string* error)
{
    if (!s.automatic) {
        // A protocol asked for by name is not checked against the answers; only a missing cell
        // size refuses it.
        if (s.graphics != TtyGraphics::Braille && !cellKnown) {
            *error = std::string("the terminal does not tell its character cell's size in pixels, which ") +
                     (s.graphics == TtyGraphics::Sixel ? "sixel" : "kitty") +
                     " images need (ENVTUNE_TTY_GRAPHICS=braille works everywhere)";
            return false;
        }
        *chosen = s.graphics;
        return true;
    }
    if (cellKnown && r.kitty)
        *chosen = TtyGraphics::Kitty;
    else if (cellKnown && r.sixel)
        *chosen = TtyGraphics::Sixel;
    else
        *chosen = TtyGraphics::Braille;
    return true;
}
