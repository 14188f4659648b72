// A two-colour picture needs none of a general encoder's colour reduction or dithering: each
// band of six pixel rows is written once per colour, with runs compressed. The picture's pixels
// are whole blocks of `scale` terminal pixels, so a band is worked out a screen column at a
// time, and a screen column's code stands for `scale` terminal columns.
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "frontend/tty/pixels.h"
#include "machine/screen/framebuffer.h"

namespace {

constexpr int kW = Framebuffer::kWidth, kH = Framebuffer::kHeight, kStride = Framebuffer::kStride;

void AppendInt(std::string* out, int v)
{
    char buf[12];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out->append(buf, end);
}

// Sixel colours are percentages.
void AppendColour(std::string* out, int index, Rgb c)
{
    out->push_back('#');
    AppendInt(out, index);
    for (const char* sep = ";2;"; uint8_t v : {c.r, c.g, c.b}) {
        *out += sep;
        AppendInt(out, (v * 100 + 127) / 255);
        sep = ";";
    }
}

// For each byte, the eight screen columns it holds as eight bytes, the leftmost pixel in the
// lowest: one lookup a screen row gives a bit of eight columns' codes.
struct Spread {
    uint64_t bytes[256];
    constexpr Spread() : bytes()
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 8; ++k)
                if (b >> (7 - k) & 1)
                    bytes[b] |= uint64_t{1} << (8 * k);
    }
};
constexpr Spread kSpread;

// A screen row and the pixel rows of the band it shows in (bit dy for row dy).
struct Shown {
    const uint8_t* row;
    uint64_t rows;
};
constexpr uint8_t kNoRow[kStride] = {};

// The band's codes from the first n screen rows it shows, eight columns' codes a word, the
// leftmost in its lowest byte as stored. A spread byte is 0 or 1, so the multiply puts its
// pixel in each of the rows' bits.
template <int n>
void Codes(const Shown* shown, uint8_t* codes)
{
    for (int i = 0; i < kStride; ++i) {
        uint64_t eight = 0;
        for (int j = 0; j < n; ++j)
            eight |= kSpread.bytes[shown[j].row[i]] * shown[j].rows;
        std::memcpy(&codes[8 * i], &eight, 8);
    }
}

// The longest decimal an int takes.
constexpr int kIntDigits = 10;

char* PutInt(char* p, int v) { return std::to_chars(p, p + kIntDigits, v).ptr; }

// `count` equal sixels, repeated with "!" from four on. Writes up to three bytes more than it
// takes: the band's buffer has room for them.
char* PutRun(char* p, uint8_t code, int count)
{
    const char sixel = static_cast<char>(0x3F + code);
    if (count >= 4) {
        *p++ = '!';
        p = PutInt(p, count);
        *p++ = sixel;
        return p;
    }
    p[0] = p[1] = p[2] = sixel;
    return p + count;
}

// A colour is named only once it draws; every one but the band's first goes back to its start.
char* PutColour(char* p, int colour, bool* first)
{
    if (!*first)
        *p++ = '$';
    *first = false;
    *p++ = '#';
    *p++ = static_cast<char>('0' + colour);
    return p;
}

// The most a band takes: two rows of a run for each screen column and one for the padding,
// each run "!", a count and a sixel, each row with "$#c", the surround's row of two runs, "-".
constexpr int kRunMax = 2 + kIntDigits;
constexpr int kBandMax = 2 * (3 + (kW + 1) * kRunMax) + 3 + 2 * kRunMax + 1;

// The band's screen columns as runs of equal codes: run k has code codes[k] and ends before
// column ends[k]. `column` holds kW codes and a sentinel after them, and is readable for
// seven bytes more. Returns the number of runs.
int FindRuns(const uint8_t* column, uint8_t* codes, uint16_t* ends)
{
    int n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (int x = 0; x < kW; x += 8) {
            uint64_t here, next;
            std::memcpy(&here, column + x, 8);
            std::memcpy(&next, column + x + 1, 8);
            // Codes are below 0x40, so a byte of the difference reaches its top bit with 0x7F
            // added just when it is not zero, and carries into no other byte.
            for (uint64_t differ = ((here ^ next) + 0x7F7F7F7F7F7F7F7F) & 0x8080808080808080; differ;
                 differ &= differ - 1) {
                const int bit = std::countr_zero(differ);
                codes[n] = static_cast<uint8_t>(here >> (bit & ~7));
                ends[n++] = static_cast<uint16_t>(x + bit / 8 + 1);
            }
        }
    } else {
        for (int x = 0; x < kW; ++x)
            if (column[x] != column[x + 1]) {
                codes[n] = column[x];
                ends[n++] = static_cast<uint16_t>(x + 1);
            }
    }
    return n;
}

// One colour's row of the band, its code in each run the run's code ^ flip, after `pad`
// terminal columns of nothing; the run of nothing at the end is left out (equal neighbours
// differ, so there is at most one).
char* PutRow(char* p, int colour, bool* first, const uint8_t* codes, const uint16_t* ends, int runs, uint8_t flip,
             int pad, int scale)
{
    const int last = runs - ((codes[runs - 1] ^ flip) == 0);
    if (last == 0)
        return p;
    p = PutColour(p, colour, first);
    int k = 0, start = 0;
    if ((codes[0] ^ flip) == 0) {
        start = ends[0];
        p = PutRun(p, 0, pad + start * scale);
        k = 1;
    } else if (pad > 0) {
        p = PutRun(p, 0, pad);
    }
    for (; k < last; ++k) {
        p = PutRun(p, codes[k] ^ flip, (ends[k] - start) * scale);
        start = ends[k];
    }
    return p;
}

}  // namespace

void AppendSixel(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p, int top, int bottom)
{
    const int left = l.x0 / l.cellW * l.cellW, pad = l.x0 - left, s = l.scale;
    const int width = pad + kW * s, height = bottom - top;
    // P2 = 1: pixels no colour names stay as they are, so the last band may be partial.
    *out += "\x1bP0;1;0q\"1;1;";
    AppendInt(out, width);
    out->push_back(';');
    AppendInt(out, height);
    AppendColour(out, 0, p.off);
    AppendColour(out, 1, p.on);
    AppendColour(out, 2, p.surround);
    uint8_t ink[kW + 8], codes[kW];
    uint16_t ends[kW];
    ink[kW] = 0x40;   // unlike every code, so the last run ends at the right edge
    char buf[kBandMax];
    for (int band = top; band < bottom; band += 6) {
        // Which of the band's rows show the picture, and which screen row each shows.
        const int rows = std::min(6, bottom - band);
        const uint8_t valid = static_cast<uint8_t>((1 << rows) - 1);
        // A screen row shows in `scale` pixel rows, so a band shows few: each one looked up once
        // for the rows it shows in.
        uint8_t picture = 0;
        Shown shown[6] = {};
        int n = 0;
        for (int dy = 0; dy < rows; ++dy) {
            const int y = band + dy;
            if (y < l.y0 || (y - l.y0) / s >= kH)
                continue;
            picture |= static_cast<uint8_t>(1 << dy);
            const uint8_t* row = bits + (y - l.y0) / s * kStride;
            if (n == 0 || shown[n - 1].row != row)
                shown[n++].row = row;
            shown[n - 1].rows |= 1 << dy;
        }
        for (int i = n; i < 6; ++i)
            shown[i].row = kNoRow;
        if (n <= 2)
            Codes<2>(shown, ink);
        else if (n <= 3)
            Codes<3>(shown, ink);
        else
            Codes<6>(shown, ink);
        // Glass is the picture's pixels without ink, so its runs are ink's.
        const int runs = FindRuns(ink, codes, ends);
        bool first = true;
        char* p = PutRow(buf, 0, &first, codes, ends, runs, picture, pad, s);
        p = PutRow(p, 1, &first, codes, ends, runs, 0, pad, s);
        const uint8_t rest = static_cast<uint8_t>(valid & ~picture);
        if (pad > 0 || rest) {
            p = PutColour(p, 2, &first);
            if (rest == valid) {
                p = PutRun(p, valid, pad + kW * s);
            } else {
                if (pad > 0)
                    p = PutRun(p, valid, pad);
                if (rest)
                    p = PutRun(p, rest, kW * s);
            }
        }
        if (band + 6 < bottom)
            *p++ = '-';
        out->append(buf, p);
    }
    *out += "\x1b\\";
}
