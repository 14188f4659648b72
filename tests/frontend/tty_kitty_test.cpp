// The kitty images' bytes: the zlib stream written from the screen's bits inflates (with zlib,
// its checksum checked) to exactly the pixels of the plain definition, each screen pixel a
// square of terminal pixels; the base64 and the chunks are what the protocol takes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/palette.h"
#include "frontend/tty/base64.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/run_deflate.h"
#include "support/terminal_model.h"

namespace {

using Screen = std::vector<uint8_t>;

// The 24-bit rows [first, first + count) at the scale, a pixel at a time.
std::string PlainPixels(const Screen& bits, int first, int count, int scale, const Rgb colours[2])
{
    std::string rgb;
    rgb.reserve(static_cast<size_t>(count) * 640 * 3 * scale);
    for (int y = first; y < first + count; ++y)
        for (int x = 0; x < 640 * scale; ++x) {
            const int sx = x / scale, sy = y / scale;
            const Rgb c = colours[bits[static_cast<size_t>(sy * 80 + sx / 8)] >> (7 - sx % 8) & 1];
            rgb += static_cast<char>(c.r);
            rgb += static_cast<char>(c.g);
            rgb += static_cast<char>(c.b);
        }
    return rgb;
}

// Inflates with zlib, which checks the stream and its checksum; "" if it fails or has bytes
// other than `size`.
std::string Inflated(const std::string& packed, size_t size)
{
    std::string rgb(size + 1, '\0');
    uLongf got = static_cast<uLongf>(rgb.size());
    if (uncompress(reinterpret_cast<Bytef*>(rgb.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        got != size)
        return "";
    rgb.resize(size);
    return rgb;
}

Screen Golden(const char* name)
{
    std::ifstream in(std::string(ENVTUNE_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() < 16000 ? Screen(16000, 0) : Screen(bytes.end() - 16000, bytes.end());
}

// Screens that take every way of writing: runs of every length, patterns of two runs (dotted
// lines, the checked shadow), rows like the ones above, single pixels at both edges.
Screen Made(int kind)
{
    Screen s(16000, 0);
    uint32_t seed = 7;
    for (int y = 0; y < 200; ++y)
        for (int i = 0; i < 80; ++i) {
            uint8_t& b = s[static_cast<size_t>(y * 80 + i)];
            seed = seed * 1103515245u + 12345u;
            switch (kind) {
            case 0: b = 0xFF; break;                                   // all ink
            case 1: b = 0; break;                                      // no ink
            case 2: b = y & 1 ? 0xAA : 0x55; break;                    // checked
            case 3: b = y % 3 ? 0xCC : 0x1E; break;                    // patterns of two and of three and five
            case 4: b = (i == 0 ? 0x80 : 0) | (i == 79 ? 0x01 : 0); break;   // the edges only
            case 5:   // runs and noise: the byte before half the time, a run of bytes a row in eight
                b = y % 8 == 3 ? 0 : seed >> 28 & 1 ? static_cast<uint8_t>(seed >> 16) : i ? s[static_cast<size_t>(y * 80 + i - 1)] : 0;
                break;
            default:   // runs of the row's own period, so that every copy distance comes up
                b = static_cast<uint8_t>((i * 8 / (1 + y % 13)) & 1 ? 0xFF : 0x00);
                break;
            }
        }
    return s;
}

TEST(TtyKitty, DeflatedBandsInflateToThePixels)
{
    const Palette lcd = PaletteFor(true), crt = PaletteFor(false);
    const Rgb lcdColours[2] = {lcd.off, lcd.on}, crtColours[2] = {crt.off, crt.on};
    const Rgb blackWhite[2] = {{255, 255, 255}, {0, 0, 0}}, oneColour[2] = {{9, 9, 9}, {9, 9, 9}};
    std::vector<std::pair<const char*, Screen>> screens = {
        {"browse", Golden("browse_selector.pbm")}, {"dialog", Golden("settings_dialog.pbm")}};
    const char* made[] = {"all ink", "no ink", "checked", "patterns", "edges", "noise", "periods"};
    for (int k = 0; k < 7; ++k)
        screens.emplace_back(made[k], Made(k));
    struct Band {
        int scale, first, count;
    };
    std::vector<Band> bands;
    for (int scale = 1; scale <= 3; ++scale)
        bands.push_back({scale, 0, 200 * scale});   // the whole screen
    for (int scale = 1; scale <= 20; ++scale) {     // past 17 a row is too long to be copied
        bands.push_back({scale, 0, 1});                       // one row
        bands.push_back({scale, 199 * scale, scale});         // the last screen row
        bands.push_back({scale, 37 * scale + scale / 2, 2 * scale + 1});   // from inside a screen row
    }
    bands.push_back({3, 20, 20});   // a cell row of kitty's cells at scale 3
    for (const auto& [name, screen] : screens)
        for (const Band& b : bands)
            for (const Rgb* colours : {lcdColours, crtColours, blackWhite, oneColour}) {
                std::string packed = "before";
                PictureDeflater deflater(b.scale, colours);
                deflater.Start(screen.data());
                deflater.Deflate(&packed, b.first, b.count);
                ASSERT_EQ(packed.substr(0, 6), "before");
                const std::string want = PlainPixels(screen, b.first, b.count, b.scale, colours);
                const std::string got = Inflated(packed.substr(6), want.size());
                ASSERT_EQ(got.size(), want.size()) << name << " at scale " << b.scale << " rows " << b.first << "+"
                                                   << b.count << ": does not inflate";
                ASSERT_TRUE(got == want) << name << " at scale " << b.scale << " rows " << b.first << "+" << b.count;
            }
}

// The bands of one frame share the rows they plan, and one deflater goes from frame to frame
// over a screen changed in place: each band still inflates to its own pixels, in any order, a
// screen row split between two bands and rows alike far apart among them.
TEST(TtyKitty, BandsOfFramesEachInflateToTheirPixels)
{
    const Palette palette = PaletteFor(true);
    const Rgb colours[2] = {palette.off, palette.on};
    for (const auto& [scale, band] : {std::pair{3, 20}, {2, 13}, {1, 17}, {4, 7}}) {
        PictureDeflater deflater(scale, colours);
        Screen shown;
        for (const Screen& screen : {Golden("browse_selector.pbm"), Made(3), Golden("settings_dialog.pbm"), Made(5)}) {
            shown = screen;
            deflater.Start(shown.data());
            std::vector<int> firsts;
            for (int first = 0; first < 200 * scale; first += band)
                firsts.push_back(first);
            std::rotate(firsts.begin(), firsts.begin() + static_cast<long>(firsts.size() / 3), firsts.end());
            for (const int first : firsts) {
                const int count = std::min(band, 200 * scale - first);
                std::string packed;
                deflater.Deflate(&packed, first, count);
                const std::string want = PlainPixels(screen, first, count, scale, colours);
                ASSERT_TRUE(Inflated(packed, want.size()) == want) << "scale " << scale << " rows " << first;
            }
        }
    }
}

TEST(TtyKitty, Base64OfEveryLengthAndByte)
{
    const struct {
        const char *in, *out;
    } known[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& k : known) {
        std::string out = "x";
        AppendBase64(&out, k.in);
        EXPECT_EQ(out, std::string("x") + k.out);
    }
    std::string all;
    for (int n = 0; n < 3 * 256 + 2; ++n)
        all += static_cast<char>(n * 7 + n / 256);
    for (size_t n = 0; n <= all.size(); n += n < 40 ? 1 : 97) {
        std::string out;
        AppendBase64(&out, std::string_view(all).substr(0, n));
        EXPECT_EQ(out.size(), (n + 2) / 3 * 4);
        EXPECT_EQ(Base64Decode(out), all.substr(0, n)) << n;
    }
}

// A band whose data takes many chunks: every chunk but the last says more comes, none is
// longer than the protocol's 4096 digits, each a whole number of base64's four.
TEST(TtyKitty, LargeBandsGoInChunksThatDecodeToTheImage)
{
    const PixelLayout l = FitPixels(200, 60, 10, 20, 0, 0);
    ASSERT_EQ(l.scale, 3);
    const Screen noise = Made(5);
    const int cellRow = l.y0 / l.cellH + 2, top = cellRow * l.cellH;
    std::string out;
    AppendKittyBands(&out, noise.data(), l, PaletteFor(true), {cellRow}, false);
    std::vector<std::string> controls, payloads;
    for (size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
        const size_t semi = out.find(';', at), end = out.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        controls.push_back(out.substr(at + 3, semi - at - 3));
        payloads.push_back(out.substr(semi + 1, end - semi - 1));
    }
    ASSERT_GE(controls.size(), 2u);
    std::string data;
    for (size_t k = 0; k < controls.size(); ++k) {
        const bool last = k + 1 == controls.size();
        EXPECT_NE(controls[k].find(last ? "m=0" : "m=1"), std::string::npos) << k;
        EXPECT_LE(payloads[k].size(), 4096u) << k;
        EXPECT_EQ(payloads[k].size() % 4, 0u) << k;
        if (!last) {
            EXPECT_EQ(payloads[k].find('='), std::string::npos) << k;
        }
        data += payloads[k];
    }
    EXPECT_NE(controls[0].find("s=1920,v=20"), std::string::npos) << controls[0];
    const Rgb colours[2] = {PaletteFor(true).off, PaletteFor(true).on};
    const std::string want = PlainPixels(noise, top - l.y0, 20, 3, colours);
    EXPECT_TRUE(Inflated(Base64Decode(data), want.size()) == want);
}

}  // namespace

// What a terminal shows after each update of a canvas, against each terminal pixel's colour:
// the layouts at the edges (cells of one pixel, so bands of one terminal row; cells taller
// than the picture; odd cells whose bands start inside screen rows; the widest kitty takes),
// screens of runs, patterns and noise changed in parts, a palette of one colour, and a terminal
// that keeps one image a cell.
TEST(TtyKitty, UpdatesOfEveryLayoutShowTheScreen)
{
    const struct {
        int cols, rows, cellW, cellH, scale;
        bool oneImagePerCell;
    } layouts[] = {
        {640, 201, 1, 1, 1, false}, {1920, 601, 1, 1, 3, true}, {70, 3, 10, 400, 1, false},
        {200, 34, 7, 13, 2, true},  {140, 230, 14, 3, 3, false}, {970, 152, 10, 20, 15, true},
    };
    const Palette lcd = PaletteFor(true), one = {{9, 9, 9}, {9, 9, 9}, {1, 2, 3}};
    uint32_t seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (const auto& c : layouts)
        for (const Palette& palette : {lcd, one}) {
            const PixelLayout l = FitPixels(c.cols, c.rows, c.cellW, c.cellH, kKittyLargestImage, 0);
            ASSERT_EQ(l.scale, c.scale) << c.cols << "x" << c.rows;
            PixelCanvas canvas(TtyGraphics::Kitty, palette);
            ModelTerminal terminal(c.cols, c.rows, c.cellW, c.cellH, {c.oneImagePerCell, false});
            std::string all;
            Screen screen = Made(5);
            for (int frame = 0; frame < 4; ++frame) {
                if (frame == 1) {   // a few rows anew
                    for (int k = 0; k < 3; ++k) {
                        const int y = static_cast<int>(next() % 200);
                        for (int i = 0; i < 80; ++i)
                            screen[static_cast<size_t>(y * 80 + i)] = static_cast<uint8_t>(next());
                    }
                } else if (frame > 1) {
                    screen = Made(frame == 2 ? 3 : 6);
                }
                canvas.Update(screen.data(), l, &all);
                std::string why;
                ASSERT_TRUE(terminal.Apply(all, &why)) << why;
                const std::vector<int> shown = terminal.Pixels();
                for (int y = 0; y < terminal.Height(); ++y)
                    for (int x = 0; x < terminal.Width(); ++x) {
                        const int colour = PixelColour(screen.data(), l, x, y);
                        const Rgb rgb = colour == 1 ? palette.on : palette.off;
                        const int want = colour == 2 ? -1 : rgb.r << 16 | rgb.g << 8 | rgb.b;
                        ASSERT_EQ(shown[static_cast<size_t>(y) * terminal.Width() + x], want)
                            << c.cols << "x" << c.rows << " cells of " << c.cellW << "x" << c.cellH << ", frame "
                            << frame << ", pixel " << x << "," << y;
                    }
            }
        }
}
