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

// Writes one colour's row of codes as it comes, run by run: equal neighbours merge, the runs of
// nothing at the end are left out, and the colour itself is named only once it draws.
class ColourRow {
public:
    ColourRow(std::string* out, int colour, bool* first) : out_(out), colour_(colour), first_(first) {}
    void Add(uint8_t code, int count)
    {
        if (code == code_) {
            count_ += count;
            return;
        }
        Flush();
        code_ = code;
        count_ = count;
    }
    void End()
    {
        if (code_)
            Flush();
    }

private:
    void Flush()
    {
        if (count_ == 0)
            return;
        if (!named_) {
            if (!*first_)
                out_->push_back('$');   // back to the band's start for the next colour
            *first_ = false;
            out_->push_back('#');
            AppendInt(out_, colour_);
            named_ = true;
        }
        const char sixel = static_cast<char>(0x3F + code_);
        if (count_ >= 4) {
            out_->push_back('!');
            AppendInt(out_, count_);
            out_->push_back(sixel);
        } else {
            out_->append(static_cast<size_t>(count_), sixel);
        }
    }

    std::string* out_;
    int colour_;
    bool* first_;
    bool named_ = false;
    uint8_t code_ = 0;
    int count_ = 0;
};

// Where the run of equal codes that starts at x ends: looked for eight columns at once.
int RunEnd(const uint8_t* codes, int x, int n)
{
    const uint8_t code = codes[x];
    int end = x + 1;
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t same = code * uint64_t{0x0101010101010101};
        for (uint64_t eight; end + 8 <= n; end += 8) {
            std::memcpy(&eight, codes + end, 8);
            if (const uint64_t differ = eight ^ same)
                return end + std::countr_zero(differ) / 8;   // the first column that differs
        }
    }
    while (end < n && codes[end] == code)
        ++end;
    return end;
}

// Adds the codes of n screen columns, each `scale` terminal columns wide, a run at a time.
void AddColumns(ColourRow* row, const uint8_t* codes, int n, int scale)
{
    for (int x = 0; x < n;) {
        const int end = RunEnd(codes, x, n);
        row->Add(codes[x], (end - x) * scale);
        x = end;
    }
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
    uint8_t ink[kW], glass[kW];
    for (int band = top; band < bottom; band += 6) {
        // Which of the band's rows show the picture, and which screen row each shows.
        const int rows = std::min(6, bottom - band);
        const uint8_t valid = static_cast<uint8_t>((1 << rows) - 1);
        uint8_t picture = 0;
        const uint8_t* row[6] = {};
        for (int dy = 0; dy < rows; ++dy) {
            const int y = band + dy;
            if (y >= l.y0 && (y - l.y0) / s < kH) {
                picture |= static_cast<uint8_t>(1 << dy);
                row[dy] = bits + (y - l.y0) / s * kStride;
            }
        }
        // Eight columns' codes in a word, the leftmost in its lowest byte as stored.
        const uint64_t glassRows = picture * uint64_t{0x0101010101010101};
        for (int i = 0; i < kStride; ++i) {
            uint64_t codes = 0;
            for (int dy = 0; dy < rows; ++dy)
                if (row[dy])
                    codes |= kSpread.bytes[row[dy][i]] << dy;
            const uint64_t glassCodes = glassRows & ~codes;
            std::memcpy(&ink[8 * i], &codes, 8);
            std::memcpy(&glass[8 * i], &glassCodes, 8);
        }
        bool first = true;
        ColourRow glassRow(out, 0, &first);
        glassRow.Add(0, pad);
        AddColumns(&glassRow, glass, kW, s);
        glassRow.End();
        ColourRow inkRow(out, 1, &first);
        inkRow.Add(0, pad);
        AddColumns(&inkRow, ink, kW, s);
        inkRow.End();
        ColourRow surroundRow(out, 2, &first);
        surroundRow.Add(valid, pad);
        surroundRow.Add(static_cast<uint8_t>(valid & ~picture), kW * s);
        surroundRow.End();
        if (band + 6 < bottom)
            out->push_back('-');
    }
    *out += "\x1b\\";
}
