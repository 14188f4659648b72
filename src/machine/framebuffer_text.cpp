// Text and fonts of the graphics service. A font's far address is DX = its font code and
// AX = 8, the offset that the presence test looks for.
#include "machine/fonts.h"
#include "machine/framebuffer.h"

namespace {
constexpr uint16_t kFontOffset = 8;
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

void Framebuffer::Text(int16_t x, int16_t y, const char* text)
{
    // Rule 0 paints the glyphs' 1-bits, rule 3 inverts under them, rule 8 paints whole cells.
    const FontFace* face = FindFont(font_);
    Ink ink = rule_ == 3 ? Ink::Invert : rule_ == 8 ? Ink::Opaque : Ink::Paint;
    int cx = x;
    for (const char* p = text; *p && cx < kWidth; ++p, cx += face->width) {
        if (cx + face->width <= 0)
            continue;
        const uint16_t* glyph = face->Glyph(static_cast<uint8_t>(*p));
        for (int row = 0; row < face->height; ++row) {
            uint8_t src[2] = {static_cast<uint8_t>(glyph[row] >> 8), static_cast<uint8_t>(glyph[row])};
            BitsRow(y + row, cx, src, face->width, ink, colour_);
        }
    }
    Touch();
}
