// The graphics service on a 640 x 200, 1-bit framebuffer (80 bytes a row, bit 7 the leftmost
// pixel, 1 = foreground).
#pragma once
#include <cstdint>

#include "machine/screen/framebuffer_span.h"
#include "machine/screen/graphics.h"
#include "machine/screen/screen_text.h"

class Framebuffer final : public GraphicsService {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 200;
    static constexpr int kStride = 80;

    Framebuffer();

    uint16_t SetMode(uint8_t mode) override;
    void SetFillPattern(const uint8_t* pattern) override;
    void SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void Box(uint8_t fill, int16_t x, int16_t y) override;
    void Line(int16_t x, int16_t y) override;
    void Point(int16_t x, int16_t y) override;
    void Move(int16_t x, int16_t y) override;
    void Color(uint8_t colour) override;
    void Rule(uint8_t rule) override;
    void LineStyle(uint16_t pattern) override;
    void SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) override;
    void PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer) override;
    void Text(int16_t x, int16_t y, const char* text) override;
    uint32_t FontLookup(uint16_t font) override;
    void FontSelect(uint32_t address) override;
    void Scroll(uint8_t dir, uint16_t distance, uint16_t si, int16_t x2, int16_t y2) override;

    // For front ends and tests.
    const uint8_t* Bits() const { return bits_; }
    uint8_t* MutableBits() { return bits_; }
    int Pixel(int x, int y) const { return (bits_[y * kStride + x / 8] >> (7 - x % 8)) & 1; }
    bool InGraphicsMode() const { return graphics_; }
    // Grows with every change of the picture or the mode, so a front end can present only
    // when something changed.
    uint64_t Generation() const { return generation_; }
    // The strings drawn that still show, for those who read the screen rather than see it;
    // kept from the moment a front end asks for them, so a picture alone costs nothing.
    void KeepText(bool keep)
    {
        keepText_ = keep;
        text_.Clear();
    }
    const ScreenText& TextShadow() const { return text_; }

private:
    // How a shape's 1-bits meet the screen: painted in the colour, inverted, or written with
    // the 0-bits in the other colour (opaque text, copied images).
    enum class Ink : uint8_t { Paint, Invert, Opaque };

    // Every shape ends in bytes set here, a few at a time: inline, or the call costs more than
    // the byte.
    static void ApplyByte(uint8_t* b, uint8_t mask, uint8_t bits, uint8_t colour, Ink ink)
    {
        switch (ink) {
        case Ink::Paint: {   // 1-bits take the colour, 0-bits stay
            const uint8_t m = mask & bits;
            *b = colour ? (*b | m) : (*b & ~m);
            break;
        }
        case Ink::Invert:
            *b ^= mask & bits;
            break;
        case Ink::Opaque: {  // 1-bits the colour, 0-bits the other colour
            const uint8_t v = colour ? bits : static_cast<uint8_t>(~bits);
            *b = (*b & ~mask) | (v & mask);
            break;
        }
        }
    }
    static fbspan::Op SpanOp(Ink ink, uint8_t colour);
    void Touch() { ++generation_; }
    Ink ShapeInk() const { return rule_ == 3 ? Ink::Invert : Ink::Paint; }
    // The clip rectangle within the screen, as [x1, x2] x [y1, y2]; false when it is empty.
    bool ClipLimits(int* x1, int* y1, int* x2, int* y2) const;
    // Narrows the rectangle to the clip rectangle; false when nothing of it is left.
    bool ClipRect(int* x1, int* y1, int* x2, int* y2) const;
    void Plot(int x, int y);
    void SaveRows(int x1, int y1, int x2, int top, int bottom, uint8_t* rows) const;
    bool MostlyInk(int x1, int y1, int x2, int y2) const;
    void FillRect(int x1, int y1, int x2, int y2, const uint8_t* pattern);
    void FillWholeRows(int y1, int y2, const uint8_t* pattern, fbspan::Op op);
    void BitsRows(int ya, int yb, int xa, int xb, int x, const uint8_t* src, int stride, int size, Ink ink,
                  uint8_t colour);
    void Outline(int x1, int y1, int x2, int y2);
    void MoveRows(int ya, int yb, int xa, int xb, int d, bool up);

    // One byte past the last row, always 0, so that a shifted read of a row's end stays inside.
    alignas(64) uint8_t bits_[kStride * kHeight + 1];
    uint64_t generation_ = 0;
    ScreenText text_;
    bool keepText_ = false;
    bool graphics_ = false;
    int16_t posX_ = 0, posY_ = 0;
    int16_t clipX1_ = 0, clipY1_ = 0, clipX2_ = kWidth - 1, clipY2_ = kHeight - 1;
    uint8_t colour_ = 1, rule_ = 0;
    uint16_t lineStyle_ = 0xFFFF;
    uint8_t pattern_[8] = {};
    uint16_t font_ = 0x0A0B;
};
