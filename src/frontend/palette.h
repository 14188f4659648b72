// The colours the palmtop's screen is shown in, shared by the window and the terminal view.
// Header only: the terminal view must not depend on the window's library.
#pragma once
#include <cstdint>
#include <cstring>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
struct Palette {
    Rgb off, on, surround;
};

// The palmtop's reflective screen: dark grey-green ink on a grey-green glass, in a dark
// bezel. The plain choice is black on white with a white margin.
inline Palette PaletteFor(bool lcd)
{
    if (lcd)
        return {{0xA7, 0xB3, 0x96}, {0x23, 0x2A, 0x26}, {0x3A, 0x3D, 0x3B}};
    return {{0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}};
}

// ENVTUNE_PALETTE: lcd (also when unset or empty) or plain; false for anything else.
inline bool ParsePaletteName(const char* name, bool* lcd)
{
    if (!name || !*name || std::strcmp(name, "lcd") == 0) {
        *lcd = true;
        return true;
    }
    if (std::strcmp(name, "plain") == 0) {
        *lcd = false;
        return true;
    }
    return false;
}
