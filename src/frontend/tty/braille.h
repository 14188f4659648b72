// The 640x200 screen as Unicode braille: one character shows 2 x 4 pixels, so the picture
// is 320 x 50 characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kBrailleCols = 320;
constexpr int kBrailleRows = 50;

// The dots (bit n = dot n+1 of the braille cell) for the pixels of cell (col, row) of a
// 1-bit picture with 80 bytes a row; a dot is raised for a foreground pixel.
uint8_t BrailleDots(const uint8_t* bits, int col, int row);
// The same for the 320 cells of cell row `row`, into dots[0..319].
void BrailleRowDots(const uint8_t* bits, int row, uint8_t* dots);

// U+2800 + dots, in UTF-8.
void AppendBraille(std::string* out, uint8_t dots);

// What the terminal shows, so that an update writes only the characters that changed.
class BrailleCanvas {
public:
    BrailleCanvas();
    // The terminal no longer shows what was drawn (cleared, resized, resumed).
    void Invalidate();
    // Appends what brings the terminal to the picture, with the picture's top-left corner at
    // the 0-based terminal cell (left, top). Nothing when nothing changed.
    void Update(const uint8_t* bits, int left, int top, std::string* out);

private:
    std::vector<uint8_t> shown_;   // the dots of each cell, in the rows known
    // The pixels of the cell rows whose every cell is known, so that an unchanged row is
    // passed over with one comparison, before its dots are worked out.
    std::vector<uint8_t> shownBits_;
    std::vector<bool> rowKnown_;
    size_t largest_ = 0;   // the most bytes an update has taken
};

// "ESC [ row ; col H" for a 0-based cell.
void AppendMoveTo(std::string* out, int col, int row);
