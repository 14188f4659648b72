#include "frontend/tty/braille.h"

#include "frontend/tty/cp437.h"

namespace {
constexpr int kStride = 80;

// Braille numbers its dots down the left column (1, 2, 3, then 7) and the right one
// (4, 5, 6, then 8), a layout kept from the six-dot cell.
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
}  // namespace

uint8_t BrailleDots(const uint8_t* bits, int col, int row)
{
    int x = col * 2;
    int shift = 6 - x % 8;   // the two pixels lie in one byte: x is even
    uint8_t dots = 0;
    for (int dy = 0; dy < 4; ++dy) {
        uint8_t pair = (bits[(row * 4 + dy) * kStride + x / 8] >> shift) & 3;
        if (pair & 2) dots |= kDotBit[dy][0];
        if (pair & 1) dots |= kDotBit[dy][1];
    }
    return dots;
}

void AppendBraille(std::string* out, uint8_t dots) { AppendUtf8(out, 0x2800 + dots); }

void AppendMoveTo(std::string* out, int col, int row)
{
    *out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

BrailleCanvas::BrailleCanvas() : shown_(kBrailleCols * kBrailleRows, -1) {}

void BrailleCanvas::Invalidate() { shown_.assign(shown_.size(), -1); }

void BrailleCanvas::Update(const uint8_t* bits, int left, int top, std::string* out)
{
    for (int row = 0; row < kBrailleRows; ++row) {
        int cursor = -1;   // the column the terminal's cursor stands at, when on this row
        for (int col = 0; col < kBrailleCols; ++col) {
            uint8_t dots = BrailleDots(bits, col, row);
            int16_t& shown = shown_[row * kBrailleCols + col];
            if (shown == dots)
                continue;
            // A short run of unchanged cells is cheaper to write again than to jump over.
            if (cursor >= 0 && col > cursor && col - cursor <= 2) {
                for (int c = cursor; c < col; ++c)
                    AppendBraille(out, static_cast<uint8_t>(shown_[row * kBrailleCols + c]));
            } else if (cursor != col) {
                AppendMoveTo(out, left + col, top + row);
            }
            AppendBraille(out, dots);
            shown = dots;
            cursor = col + 1;
        }
    }
}
