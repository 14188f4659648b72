#include "frontend/tty/braille.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace {
constexpr int kStride = 80;
constexpr int kRowBytes = 4 * kStride;   // the pixels of a row of cells
// Four cells' dots and a character's bytes are words, the first in memory in the lowest byte.
static_assert(std::endian::native == std::endian::little);

// Braille numbers its dots down the left column (1, 2, 3, then 7) and the right one
// (4, 5, 6, then 8), a layout kept from the six-dot cell.
constexpr uint8_t kDotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// For each pixel row of a cell and each byte value, the dots that the byte's four pixel pairs
// raise in the four cells it spans, cell k in byte k of the word (the first cell at the
// lowest address once stored): one lookup a byte, so one a cell.
struct DotTable {
    uint32_t dots[4][256];
    constexpr DotTable() : dots()
    {
        for (int dy = 0; dy < 4; ++dy)
            for (int b = 0; b < 256; ++b)
                for (int k = 0; k < 4; ++k) {
                    int pair = (b >> (6 - 2 * k)) & 3;
                    uint32_t cell = (pair & 2 ? kDotBit[dy][0] : 0) | (pair & 1 ? kDotBit[dy][1] : 0);
                    dots[dy][b] |= cell << (8 * k);
                }
    }
};
constexpr DotTable kDots;

// The dots of the four cells over byte i of the cell row whose first pixel row is `p`.
inline uint32_t FourCells(const uint8_t* p, int i)
{
    return kDots.dots[0][p[i]] | kDots.dots[1][p[i + kStride]] | kDots.dots[2][p[i + 2 * kStride]] |
           kDots.dots[3][p[i + 3 * kStride]];
}
}  // namespace

uint8_t BrailleDots(const uint8_t* bits, int col, int row)
{
    return static_cast<uint8_t>(FourCells(bits + row * 4 * kStride, col / 4) >> (8 * (col % 4)));
}

void BrailleRowDots(const uint8_t* bits, int row, uint8_t* dots)
{
    const uint8_t* p = bits + row * 4 * kStride;
    for (int i = 0; i < kStride; ++i) {
        const uint32_t four = FourCells(p, i);
        std::memcpy(dots + 4 * i, &four, 4);
    }
}

namespace {

// U+2800 to U+28FF are three bytes in UTF-8: E2, A0 or A3 with the top two dots, the rest.
char* PutBraille(char* p, uint8_t dots)
{
    p[0] = '\xE2';
    p[1] = static_cast<char>(0xA0 | dots >> 6);
    p[2] = static_cast<char>(0x80 | (dots & 0x3F));
    return p + 3;
}

// Each character's UTF-8 bytes, the first lowest, as a little-endian word stores them.
struct Utf8 {
    uint32_t of[256] = {};
    constexpr Utf8()
    {
        for (int d = 0; d < 256; ++d)
            of[d] = 0xE2u | (0xA0u | d >> 6) << 8 | (0x80u | (d & 0x3F)) << 16;
    }
};
constexpr Utf8 kUtf8;

char* PutInt(char* p, int v) { return std::to_chars(p, p + 11, v).ptr; }

// "ESC [ row ; col H" for a 0-based cell, at most 26 bytes.
char* PutMoveTo(char* p, int col, int row)
{
    *p++ = '\x1b';
    *p++ = '[';
    p = PutInt(p, row + 1);
    *p++ = ';';
    p = PutInt(p, col + 1);
    *p++ = 'H';
    return p;
}
constexpr int kMoveMax = 26;

// A set of a row's cells: bit c % 64 of word c / 64 for cell c.
constexpr int kWords = kBrailleCols / 64;
static_assert(kBrailleCols % 64 == 0);
using Cells = std::array<uint64_t, kWords>;

// The cells whose dots differ, eight compared at a time.
Cells Differing(const uint8_t* a, const uint8_t* b)
{
    Cells differ{};
    for (int c = 0; c < kBrailleCols; c += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + c, 8);
        std::memcpy(&y, b + c, 8);
        x ^= y;
        // The top bit of each byte that is not zero, gathered into a byte by the multiply.
        const uint64_t top = (((x & 0x7F7F7F7F7F7F7F7F) + 0x7F7F7F7F7F7F7F7F) | x) & 0x8080808080808080;
        differ[c / 64] |= ((top >> 7) * 0x0102040810204080 >> 56) << (c % 64);
    }
    return differ;
}

// The first cell from `from` on that is in the set (`in`) or not in it; kBrailleCols if none.
int Next(const Cells& set, int from, bool in)
{
    for (int i = from / 64; i < kWords; ++i) {
        const uint64_t word = (in ? set[i] : ~set[i]) & (~uint64_t{0} << (from % 64));
        if (word)
            return 64 * i + std::countr_zero(word);
        from = 64 * (i + 1);
    }
    return kBrailleCols;
}

}  // namespace

void AppendBraille(std::string* out, uint8_t dots)
{
    char bytes[3];
    out->append(bytes, PutBraille(bytes, dots));
}

void AppendMoveTo(std::string* out, int col, int row)
{
    char buf[kMoveMax];
    out->append(buf, PutMoveTo(buf, col, row));
}

BrailleCanvas::BrailleCanvas()
    : shown_(kBrailleCols * kBrailleRows, 0), shownBits_(kBrailleRows * kRowBytes, 0), rowKnown_(kBrailleRows, false)
{
}

void BrailleCanvas::Invalidate()
{
    rowKnown_.assign(rowKnown_.size(), false);
}

void BrailleCanvas::Update(const uint8_t* bits, int left, int top, std::string* out)
{
    uint8_t rowDots[kBrailleCols];
    // A cell takes at most a move and its character.
    char buf[kBrailleCols * (kMoveMax + 3)];
    // Room for as much as the largest update yet, so that a large one is not copied as it grows.
    out->reserve(out->size() + largest_);
    const size_t before = out->size();
    for (int row = 0; row < kBrailleRows; ++row) {
        const uint8_t* rowBits = bits + row * kRowBytes;
        uint8_t* known = &shownBits_[static_cast<size_t>(row) * kRowBytes];
        if (rowKnown_[row] && std::memcmp(known, rowBits, kRowBytes) == 0)
            continue;
        std::memcpy(known, rowBits, kRowBytes);
        BrailleRowDots(bits, row, rowDots);
        uint8_t* shown = &shown_[static_cast<size_t>(row) * kBrailleCols];
        Cells changed;
        if (rowKnown_[row])
            changed = Differing(rowDots, shown);
        else
            changed.fill(~uint64_t{0});
        rowKnown_[row] = true;
        std::memcpy(shown, rowDots, kBrailleCols);
        char* p = buf;
        for (int col = Next(changed, 0, true); col < kBrailleCols;) {
            // One or two unchanged cells between two changed ones are cheaper written again
            // than jumped over.
            int end = Next(changed, col, false), next = Next(changed, end, true);
            while (next < kBrailleCols && next - end <= 2) {
                end = Next(changed, next, false);
                next = Next(changed, end, true);
            }
            p = PutMoveTo(p, left + col, top + row);
            for (; col < end; ++col) {
                // A word a character, of which three bytes are kept: the buffer has room.
                std::memcpy(p, &kUtf8.of[rowDots[col]], 4);
                p += 3;
            }
            col = next;
        }
        out->append(buf, p);
    }
    largest_ = std::max(largest_, out->size() - before);
}
