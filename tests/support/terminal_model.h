// A model of a terminal that shows images, for tests of the terminal view: it applies the
// bytes the program writes (cursor moves, clears, sixel images and kitty images) to a grid of
// pixels, with the habits of a given terminal, and gives back what the window would show.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "machine/screen/framebuffer.h"

std::string Base64Decode(const std::string& in);

// What sets a terminal apart in how it shows images.
struct TerminalHabits {
    // konsole: an image placed from a cell replaces every other image placed from it.
    bool oneImagePerCell = false;
    // konsole: a sixel image is painted in whole bands of six rows, the rows past its
    // declared height in colour register 0 where no colour names them.
    bool wholeSixelBands = false;
};

class ModelTerminal {
public:
    ModelTerminal(int cols, int rows, int cellW, int cellH, TerminalHabits habits = {});

    // Applies what the program wrote since the last call (`all` is everything so far); a
    // sequence not yet complete waits for the next call. False with the reason on a sequence
    // no terminal would take.
    bool Apply(const std::string& all, std::string* why);
    // A new window size: what was shown goes, as the program draws again.
    void Resize(int cols, int rows, int cellW, int cellH);

    int Width() const { return w_; }
    int Height() const { return h_; }
    // 0xRRGGBB a pixel, -1 where no image is.
    std::vector<int> Pixels() const;

private:
    struct Placement {
        int id, row, col, x, y, w, h;
        std::vector<int> rgb;
    };
    bool Kitty(const std::string& command, std::string* why);
    void Sixel(const std::string& body);
    void Paint(std::vector<int>* into, int x, int y, int v) const;

    int cols_, rows_, cellW_, cellH_, w_, h_;
    TerminalHabits habits_;
    size_t done_ = 0;
    int row_ = 0, col_ = 0;
    std::vector<int> raster_;   // what sixel images painted
    std::vector<Placement> placements_;
    std::map<std::string, std::string> first_;   // the keys of a kitty image's first chunk
    std::string data_;                           // its data so far
};

// The palmtop's screen from the pixels: the rectangle that the palette's glass spans (the
// screen's edges are glass; a terminal's own colours may be near the ink, konsole's background
// is) must be 640 x 200 square blocks of glass or ink (sixel colours may be a step off).
bool ScreenFromPixels(const std::vector<int>& rgb, int w, int h, Framebuffer* screen, int* scale, std::string* why);
