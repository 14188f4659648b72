// Text and fonts of the graphics service. A font's far address is DX = its font code and
// AX = 8, the offset that the presence test looks for.
#include <algorithm>
#include <cstddef>
#include <string>

#include "machine/screen/fonts.h"
#include "machine/screen/framebuffer.h"

namespace {
constexpr uint16_t kFontOffset = 8;
constexpr int kMaxFontHeight = 16;   // room for the rows of either font (11 and 8)
}

uint32_t Framebuffer::FontLookup(uint16_t font)
{
    if (!FindFont(font))
        return 0;   // AX = 0: no such font
    return (static_cast<uint32_t>(font) << 16) | kFontOffset;
}

void Framebuffer::FontSelect(uint32_t address)
{
    // An address that no lookup gave keeps the current font.
    uint16_t font = static_cast<uint16_t>(address >> 16);
    if ((address & 0xFFFF) == kFontOffset && FindFont(font))
        font_ = font;
}

// Text drawn over ink reads light on dark, as a selected or focused item's does.
bool Framebuffer::MostlyInk(int x1, int y1, int x2, int y2) const
{
    int ink = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            ink += Pixel(x, y);
    return 2 * ink > (x2 - x1 + 1) * (y2 - y1 + 1);
}

void Framebuffer::Text(int16_t x, int16_t y, const char* text)
{
    // Rule 0 paints the glyphs' 1-bits, rule 3 inverts under them, rule 8 paints whole cells.
    const FontFace* face = FindFont(font_);
    Ink ink = rule_ == 3 ? Ink::Invert : rule_ == 8 ? Ink::Opaque : Ink::Paint;
    int w = face->width;
    int cx1, cy1, cx2, cy2;
    if (ClipLimits(&cx1, &cy1, &cx2, &cy2)) {
        // The cells that meet the clip rectangle's columns, from c0 up to c1.
        size_t c0 = 0;
        while (text[c0] && x + static_cast<int>(c0 + 1) * w <= cx1)
            ++c0;
        size_t c1 = c0;
        while (text[c1] && x + static_cast<int>(c1) * w <= cx2)
            ++c1;
        int left = x + static_cast<int>(c0) * w;
        int xa = std::max(left, cx1), xb = std::min(x + static_cast<int>(c1) * w - 1, cx2);
        int ya = std::max<int>(y, cy1), yb = std::min(y + face->height - 1, cy2);
        if (xa <= xb && ya <= yb) {
            // The cells' rows packed from `left` on, as the screen would hold them, a glyph at
            // a time, then set in one go.
            const int rows = yb - ya + 1;
            uint8_t lines[kMaxFontHeight][Framebuffer::kStride + 8];
            uint32_t bits[kMaxFontHeight];
            std::fill(bits, bits + rows, 0);
            int n = 0, pending = 0;
            for (size_t c = c0; c < c1; ++c) {
                const uint16_t* glyph = face->Glyph(static_cast<uint8_t>(text[c])) + (ya - y);
                for (int r = 0; r < rows; ++r)
                    bits[r] = bits[r] << w | glyph[r] >> (16 - w);
                for (pending += w; pending >= 8; pending -= 8, ++n)
                    for (int r = 0; r < rows; ++r)
                        lines[r][n] = static_cast<uint8_t>(bits[r] >> (pending - 8));
            }
            if (pending) {
                for (int r = 0; r < rows; ++r)
                    lines[r][n] = static_cast<uint8_t>(bits[r] << (8 - pending));
                ++n;
            }
            if (keepText_)
                text_.Drew(left, ya, yb, w, std::string(text + c0, text + c1), MostlyInk(xa, ya, xb, yb));
            BitsRows(ya, yb, xa, xb, left, lines[0], Framebuffer::kStride + 8, n, ink, colour_);
        }
    }
    Touch();
}
