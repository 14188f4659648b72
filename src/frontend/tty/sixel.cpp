// A two-colour picture needs none of a general encoder's colour reduction or dithering: each
// band of six pixel rows is written once per colour, with runs compressed. The picture's pixels
// are whole blocks of `scale` terminal pixels, so a band is worked out a screen column at a
// time, and a screen column's code stands for `scale` terminal columns.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string>

#include "frontend/tty/pixels.h"
#include "machine/screen/framebuffer.h"

namespace {

constexpr int kW = Framebuffer::kWidth, kH = Framebuffer::kHeight, kStride = Framebuffer::kStride;
// Eight columns' codes and a run's first bytes are words, the first in memory in the lowest byte.
static_assert(std::endian::native == std::endian::little);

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

// A colour's name; each but the band's first goes back to its start.
char* PutColour(char* p, int colour, bool first)
{
    if (!first)
        *p++ = '$';
    *p++ = '#';
    *p++ = static_cast<char>('0' + colour);
    return p;
}

// The most a row of a band takes: a run for each screen column and one for the padding, each
// "!", a count and a sixel, which has room for the eight bytes a short run is written with.
constexpr int kRunMax = 2 + kIntDigits;
constexpr int kRowMax = (kW + 1) * kRunMax;

// Bit b: a run of equal codes ends after column b of the 64 from `codes`, which is readable
// for one byte more.
uint64_t RunEnds(const uint8_t* codes)
{
    uint64_t mask = 0;
    for (int b = 0; b < 64; b += 8) {
        uint64_t here, next;
        std::memcpy(&here, codes + b, 8);
        std::memcpy(&next, codes + b + 1, 8);
        // Codes are below 0x40, so a byte of the difference reaches its top bit with 0x7F added
        // just when it is not zero, and carries into no other byte; the multiply gathers the
        // eight top bits into one byte.
        const uint64_t differ = (((here ^ next) + 0x7F7F7F7F7F7F7F7F) & 0x8080808080808080) >> 7;
        mask |= (differ * 0x0102040810204080 >> 56) << b;
    }
    return mask;
}

// How a run of a short count, which most are, is written, looked up without a branch to
// mispredict: "!" and the count from four on, then a sixel; below four, the sixel repeated.
// `text` has zeros where the sixels go and the length in its top byte; `sixels` is 0xFF where
// they go. Written as a whole word, of which the length is kept.
constexpr int kShortCounts = 1024;
struct ShortRun {
    uint64_t text = 0, sixels = 0;
};
struct ShortRuns {
    ShortRun of[kShortCounts] = {};
    constexpr ShortRuns()
    {
        for (int c = 1; c < kShortCounts; ++c) {
            uint64_t text = 0;
            int at = 0;
            if (c >= 4) {
                text = '!';
                int digits[4] = {}, n = 0;
                for (int v = c; v > 0; v /= 10)
                    digits[n++] = v % 10;
                for (at = 1; n > 0; ++at)
                    text |= static_cast<uint64_t>('0' + digits[--n]) << (8 * at);
            }
            const int end = c >= 4 ? at + 1 : c;
            of[c].text = text | static_cast<uint64_t>(end) << 56;
            of[c].sixels = ((uint64_t{1} << 8 * end) - 1) ^ ((uint64_t{1} << 8 * at) - 1);
        }
    }
};
constexpr ShortRuns kShortRuns;

// A row's first run, after `pad` terminal columns of nothing, with which a run of nothing merges.
char* PutFirstRun(char* p, uint8_t code, int pad, int count)
{
    if (code == 0)
        return PutRun(p, 0, pad + count);
    if (pad > 0)
        p = PutRun(p, 0, pad);
    return PutRun(p, code, count);
}

// The glass and ink rows of a band, without their colours' names, from its kW ink codes (then
// the last once more). Glass is the picture's pixels without ink, so a glass code is the ink
// code ^ picture, the two rows have the same runs, and each run is worked out once for both.
// The run of nothing at a row's end is left out, so a row of nothing is empty. Returns the
// rows' ends.
struct RowEnds {
    char *glass, *ink;
};
RowEnds PutGlassAndInk(char* glass, char* ink, const uint8_t* codes, uint8_t picture, int pad, int scale)
{
    static_assert(kW % 64 == 0);
    int start = 0;   // where the run being written starts
    for (int x = 0; x < kW; x += 64)
        for (uint64_t ends = RunEnds(codes + x); ends; ends &= ends - 1) {
            const int end = x + std::countr_zero(ends) + 1;
            const uint8_t code = codes[start];
            const int count = (end - start) * scale;
            if (start == 0) [[unlikely]] {
                glass = PutFirstRun(glass, code ^ picture, pad, count);
                ink = PutFirstRun(ink, code, pad, count);
            } else if (count < kShortCounts) [[likely]] {
                const ShortRun& run = kShortRuns.of[count];
                const uint64_t inkSixels = code * 0x0101010101010101 + 0x3F3F3F3F3F3F3F3F;
                const uint64_t glassSixels = (code ^ picture) * 0x0101010101010101 + 0x3F3F3F3F3F3F3F3F;
                const uint64_t glassBytes = run.text | (glassSixels & run.sixels);
                const uint64_t inkBytes = run.text | (inkSixels & run.sixels);
                std::memcpy(glass, &glassBytes, 8);
                std::memcpy(ink, &inkBytes, 8);
                const int length = static_cast<int>(run.text >> 56);
                glass += length;
                ink += length;
            } else {
                glass = PutRun(glass, code ^ picture, count);
                ink = PutRun(ink, code, count);
            }
            start = end;
        }
    // The last run, unless it is one of nothing.
    const uint8_t code = codes[start];
    const int count = (kW - start) * scale;
    if (start == 0) {
        if (code ^ picture)
            glass = PutFirstRun(glass, code ^ picture, pad, count);
        if (code)
            ink = PutFirstRun(ink, code, pad, count);
    } else {
        if (code ^ picture)
            glass = PutRun(glass, code ^ picture, count);
        if (code)
            ink = PutRun(ink, code, count);
    }
    return {glass, ink};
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
    uint8_t ink[kW + 8];
    // The band: the glass row with its name, the ink row and the surround's (at most "$#2",
    // two runs and "-"), and room for the ink row as it is made.
    char buf[2 + kRowMax + 3 + kRowMax + 3 + 2 * kRunMax + 1], inkRow[kRowMax];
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
        ink[kW] = ink[kW - 1];   // no run ends at the right edge: the last is written apart
        // Each colour is named once it draws, each but the band's first going back to its
        // start; the glass row has room for its name in front.
        const RowEnds rowEnds = PutGlassAndInk(buf + 2, inkRow, ink, picture, pad, s);
        char* p = buf;
        if (rowEnds.glass != buf + 2) {
            std::memcpy(buf, "#0", 2);
            p = rowEnds.glass;
        }
        if (rowEnds.ink != inkRow) {
            p = PutColour(p, 1, p == buf);
            std::memcpy(p, inkRow, static_cast<size_t>(rowEnds.ink - inkRow));
            p += rowEnds.ink - inkRow;
        }
        const uint8_t rest = static_cast<uint8_t>(valid & ~picture);
        if (pad > 0 || rest) {
            p = PutColour(p, 2, p == buf);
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
