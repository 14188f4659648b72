// A two-colour picture needs none of a general encoder's colour reduction or dithering: each
// band of six pixel rows is written once per colour, with runs compressed.
#include <algorithm>
#include <string>
#include <vector>

#include "frontend/tty/pixels.h"

namespace {

// Sixel colours are percentages.
void AppendColour(std::string* out, int index, Rgb c)
{
    auto pct = [](uint8_t v) { return std::to_string((v * 100 + 127) / 255); };
    out->push_back('#');
    *out += std::to_string(index);
    for (const char* sep = ";2;"; uint8_t v : {c.r, c.g, c.b}) {
        *out += sep;
        *out += pct(v);
        sep = ";";
    }
}

void AppendRun(std::string* out, char sixel, int count)
{
    if (count >= 4) {
        out->push_back('!');
        *out += std::to_string(count);
        out->push_back(sixel);
    } else {
        out->append(static_cast<size_t>(count), sixel);
    }
}

}  // namespace

void AppendSixel(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p, int top, int bottom)
{
    const int left = l.x0 / l.cellW * l.cellW;
    const int width = l.x0 + 640 * l.scale - left, height = bottom - top;
    // P2 = 1: pixels no colour names stay as they are, so the last band may be partial.
    *out += "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
    AppendColour(out, 0, p.off);
    AppendColour(out, 1, p.on);
    AppendColour(out, 2, p.surround);
    std::vector<uint8_t> codes[3];
    for (auto& c : codes)
        c.resize(static_cast<size_t>(width));
    for (int band = top; band < bottom; band += 6) {
        for (auto& c : codes)
            std::fill(c.begin(), c.end(), 0);
        for (int dy = 0; dy < 6 && band + dy < bottom; ++dy)
            for (int x = 0; x < width; ++x)
                codes[PixelColour(bits, l, left + x, band + dy)][static_cast<size_t>(x)] |=
                    static_cast<uint8_t>(1 << dy);
        bool first = true;
        for (int colour = 0; colour < 3; ++colour) {
            const std::vector<uint8_t>& row = codes[colour];
            int end = width;
            while (end > 0 && row[static_cast<size_t>(end - 1)] == 0)
                --end;
            if (end == 0)
                continue;
            if (!first)
                out->push_back('$');   // back to the band's start for the next colour
            first = false;
            out->push_back('#');
            *out += std::to_string(colour);
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && row[static_cast<size_t>(x + run)] == row[static_cast<size_t>(x)])
                    ++run;
                AppendRun(out, static_cast<char>(0x3F + row[static_cast<size_t>(x)]), run);
                x += run;
            }
        }
        if (band + 6 < bottom)
            out->push_back('-');
    }
    *out += "\x1b\\";
}
