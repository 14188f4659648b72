// A layout and a run of screen changes, updates and clears through the terminal view's sixel
// and braille canvases, each update read back by a model terminal: after every update the
// terminal shows exactly the screen, pixel for pixel and cell for cell.
//
// Input: two bytes of columns, a byte each of rows, cell width and height; then steps of three
// bytes, the first naming the step: a pixel turned over, a screen row filled, a clear, or an
// update.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/palette.h"
#include "frontend/tty/braille.h"
#include "frontend/tty/pixels.h"

namespace {

constexpr int kW = 640, kH = 200, kStride = 80;
// Each update is checked over the whole picture: a bound on them keeps an input quick.
constexpr int kMostUpdates = 6;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "tty_view_fuzz: %s\n", what);
        std::abort();
    }
}

int Number(const std::string& s, size_t* i)
{
    int v = 0;
    while (*i < s.size() && s[*i] >= '0' && s[*i] <= '9')
        v = v * 10 + (s[(*i)++] - '0');
    return v;
}

// The terminal's pixels (colour + 1, 0 where nothing was drawn) from the left edge of the cell
// that holds the picture's left edge.
struct SixelTerminal {
    const PixelLayout& l;
    int left, width, height;
    std::vector<uint8_t> px;
    explicit SixelTerminal(const PixelLayout& layout)
        : l(layout), left(l.x0 / l.cellW * l.cellW), width(l.x0 + kW * l.scale - left), height(l.usableH),
          px(static_cast<size_t>(width * height), 0)
    {
    }
    void Clear() { px.assign(px.size(), 0); }

    // Cursor moves and sixel images; pixels no colour names stay as they are.
    void Apply(const std::string& s)
    {
        int originX = 0, originY = 0;
        for (size_t i = 0; i < s.size();) {
            Check(s[i] == '\x1b', "a byte outside a move or an image");
            if (s[i + 1] == '[') {
                i += 2;
                const int row = Number(s, &i);
                Check(s[i] == ';', "a move without its column");
                ++i;
                const int col = Number(s, &i);
                Check(s[i] == 'H', "a move that does not end in H");
                ++i;
                originX = (col - 1) * l.cellW - left;
                originY = (row - 1) * l.cellH;
                Check(originX == 0, "an image that does not start at the picture's left cell");
                continue;
            }
            Check(s.compare(i, 9, "\x1bP0;1;0q\"") == 0, "an image with another introducer");
            i = Image(s, i + 9, originX, originY);
        }
    }

    size_t Image(const std::string& s, size_t i, int ox, int oy)
    {
        Number(s, &i), ++i, Number(s, &i), ++i;   // the aspect ratio
        Check(Number(s, &i) == width, "an image of another width");
        int x = 0, y = 0, colour = 0;
        for (;;) {
            Check(i < s.size(), "an image without its end");
            const char c = s[i++];
            if (c == '\x1b') {
                Check(s[i] == '\\', "an image ended by another sequence");
                return i + 1;
            }
            if (c == ';') {
                Number(s, &i);   // the raster's height, or a colour's values
            } else if (c == '#') {
                colour = Number(s, &i);
                Check(colour <= 2, "a fourth colour");
            } else if (c == '$') {
                x = 0;
            } else if (c == '-') {
                x = 0;
                y += 6;
            } else {
                int count = 1;
                char sixel = c;
                if (c == '!') {
                    count = Number(s, &i);
                    sixel = s[i++];
                }
                Check(sixel >= 0x3F && sixel <= 0x7E, "a sixel out of range");
                for (int k = 0; k < count; ++k, ++x)
                    for (int dy = 0; dy < 6; ++dy)
                        if ((sixel - 0x3F) >> dy & 1) {
                            const int tx = ox + x, ty = oy + y + dy;
                            Check(tx >= 0 && tx < width && ty >= 0 && ty < height,
                                  "a pixel past the image's width or in the last text row");
                            px[static_cast<size_t>(ty * width + tx)] = static_cast<uint8_t>(colour + 1);
                        }
            }
        }
    }
};

struct BrailleTerminal {
    std::vector<int> cells = std::vector<int>(kBrailleCols * kBrailleRows, -1);
    void Apply(const std::string& s)
    {
        int col = 0, row = 0;
        for (size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b') {
                i += 2;
                row = Number(s, &i) - 1;
                ++i;
                col = Number(s, &i) - 1;
                ++i;
                continue;
            }
            Check(i + 3 <= s.size() && s[i] == '\xE2', "not a braille character");
            Check(col >= 0 && col < kBrailleCols && row >= 0 && row < kBrailleRows, "a cell outside the picture");
            cells[static_cast<size_t>(row * kBrailleCols + col)] = (s[i + 1] & 3) << 6 | (s[i + 2] & 0x3F);
            i += 3;
            ++col;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    // Up to 1024 columns and 255 rows of cells up to 32 x 32 pixels, the image at most
    // 1400 x 700: up to scale 2, with padding of up to 31 pixels.
    const int cols = (data[0] << 8 | data[1]) % 1024 + 1, rows = data[2] + 1;
    const int cellW = data[3] % 32 + 1, cellH = data[4] % 32 + 1;
    const PixelLayout l = FitPixels(cols, rows, cellW, cellH, 1400, 700);
    const Palette palette = PaletteFor(true);
    std::vector<uint8_t> bits(kStride * kH, 0);
    PixelCanvas sixel(TtyGraphics::Sixel, palette);
    BrailleCanvas braille;
    SixelTerminal sixelTerm(l);
    BrailleTerminal brailleTerm;
    int updates = 0;
    auto update = [&] {
        if (l.scale > 0) {
            std::string out;
            sixel.Update(bits.data(), l, &out);
            sixelTerm.Apply(out);
            const int firstRow = l.y0 / l.cellH * l.cellH;
            for (int y = firstRow; y < l.y0 + kH * l.scale; ++y)
                for (int x = 0; x < sixelTerm.width; ++x)
                    Check(sixelTerm.px[static_cast<size_t>(y * sixelTerm.width + x)] ==
                              PixelColour(bits.data(), l, sixelTerm.left + x, y) + 1,
                          "a terminal pixel unlike the screen");
        }
        std::string out;
        braille.Update(bits.data(), 0, 0, &out);
        brailleTerm.Apply(out);
        for (int row = 0; row < kBrailleRows; ++row)
            for (int col = 0; col < kBrailleCols; ++col)
                Check(brailleTerm.cells[static_cast<size_t>(row * kBrailleCols + col)] ==
                          BrailleDots(bits.data(), col, row),
                      "a braille cell unlike the screen");
        ++updates;
    };
    for (size_t at = 5; at + 3 <= size && updates < kMostUpdates; at += 3) {
        const uint8_t* step = data + at;
        switch (step[0] % 8) {
        case 5:   // the terminal cleared, as after a resume
            sixelTerm.Clear();
            brailleTerm.cells.assign(brailleTerm.cells.size(), -1);
            sixel.Invalidate();
            braille.Invalidate();
            break;
        case 6:
            for (int i = 0; i < kStride; ++i)
                bits[step[2] % kH * kStride + i] = step[1];
            break;
        case 7:
            update();
            break;
        default: {
            const int x = ((step[0] >> 3 & 3) << 8 | step[1]) % kW, y = step[2] % kH;
            bits[y * kStride + x / 8] ^= static_cast<uint8_t>(0x80 >> (x % 8));
        }
        }
    }
    if (updates < kMostUpdates)
        update();
    return 0;
}
