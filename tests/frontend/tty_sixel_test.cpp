// The sixel encoder against the plain definition of its bytes: every terminal pixel's colour
// looked up on its own, each band written once per colour with runs compressed. The encoder
// works a screen column at a time; its bytes must be the same for any picture and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/palette.h"
#include "frontend/tty/pixels.h"

namespace {

std::string PlainSixel(const uint8_t* bits, const PixelLayout& l, const Palette& p, int top, int bottom)
{
    auto colour = [](std::string* out, int index, Rgb c) {
        *out += "#" + std::to_string(index);
        for (const char* sep = ";2;"; uint8_t v : {c.r, c.g, c.b}) {
            *out += sep + std::to_string((v * 100 + 127) / 255);
            sep = ";";
        }
    };
    const int left = l.x0 / l.cellW * l.cellW, width = l.x0 + 640 * l.scale - left;
    std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(bottom - top);
    colour(&out, 0, p.off);
    colour(&out, 1, p.on);
    colour(&out, 2, p.surround);
    for (int band = top; band < bottom; band += 6) {
        std::vector<std::vector<int>> codes(3, std::vector<int>(static_cast<size_t>(width), 0));
        for (int dy = 0; dy < 6 && band + dy < bottom; ++dy)
            for (int x = 0; x < width; ++x)
                codes[static_cast<size_t>(PixelColour(bits, l, left + x, band + dy))][static_cast<size_t>(x)] |= 1 << dy;
        bool first = true;
        for (int c = 0; c < 3; ++c) {
            const std::vector<int>& row = codes[static_cast<size_t>(c)];
            int end = width;
            while (end > 0 && row[static_cast<size_t>(end - 1)] == 0)
                --end;
            if (end == 0)
                continue;
            out += (first ? "#" : "$#") + std::to_string(c);
            first = false;
            for (int x = 0; x < end;) {
                int run = 1;
                while (x + run < end && row[static_cast<size_t>(x + run)] == row[static_cast<size_t>(x)])
                    ++run;
                const char sixel = static_cast<char>(0x3F + row[static_cast<size_t>(x)]);
                out += run >= 4 ? "!" + std::to_string(run) + sixel : std::string(static_cast<size_t>(run), sixel);
                x += run;
            }
        }
        if (band + 6 < bottom)
            out += "-";
    }
    return out + "\x1b\\";
}

TEST(TtySixel, BytesAreThoseOfThePlainDefinition)
{
    struct Case {
        const char* text;
        int cols, rows, cellW, cellH;
        int fill;   // 0: random, 1: all ink, 2: all glass, 3: ink at each row's ends alone,
                    // 4: every pixel unlike its neighbours, the most runs a band can have
    };
    const Case cases[] = {
        {"xterm at scale 2", 230, 40, 6, 13, 0},   {"kitty at scale 3", 200, 60, 10, 20, 0},
        {"konsole at scale 1", 100, 16, 8, 17, 0}, {"foot at scale 2", 150, 40, 12, 25, 0},
        {"an odd cell", 97, 31, 7, 15, 0},         {"all ink", 230, 40, 6, 13, 1},
        {"all glass", 100, 16, 8, 17, 2},          {"long runs between short ones", 230, 40, 6, 13, 3},
        {"alternating pixels at scale 1", 100, 16, 8, 17, 4},
        {"alternating pixels, padding of 27", 50, 30, 29, 15, 4},
    };
    const Palette palette = PaletteFor(true);
    uint32_t seed = 99;
    for (const Case& c : cases) {
        std::vector<uint8_t> bits(80 * 200);
        uint8_t last = 0;
        for (uint8_t& b : bits) {
            seed = seed * 1103515245u + 12345u;
            // Runs as well as noise: the byte before repeated half the time.
            b = last = c.fill == 1 ? 0xFF : c.fill == 2 ? 0 : (seed >> 28 & 1 ? static_cast<uint8_t>(seed >> 16) : last);
        }
        if (c.fill == 3)
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 80; ++x)
                    bits[y * 80 + x] = x == 0 ? 0xA0 : x == 79 ? 0x05 : 0;
        if (c.fill == 4)
            for (int y = 0; y < 200; ++y)
                std::fill_n(&bits[y * 80], 80, y % 2 ? 0x55 : 0xAA);
        const PixelLayout l = FitPixels(c.cols, c.rows, c.cellW, c.cellH, 0, 0);
        ASSERT_GT(l.scale, 0) << c.text;
        const int first = l.y0 / l.cellH * l.cellH, end = l.y0 + 200 * l.scale;
        // The whole picture, whole cell rows, updates of whole bands reaching below it, and bands
        // of one row.
        const int ranges[][2] = {{first, end},      {first + l.cellH, first + 3 * l.cellH}, {end - 7, end},
                                 {end - 12, end + 5}, {end - 1, end},                          {first, first + 1}};
        for (const auto& [top, bottom] : ranges) {
            std::string out;
            AppendSixel(&out, bits.data(), l, palette, top, bottom);
            EXPECT_EQ(out, PlainSixel(bits.data(), l, palette, top, bottom)) << c.text << " rows " << top << " to " << bottom;
        }
    }
}

}  // namespace
