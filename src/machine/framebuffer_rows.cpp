// Row operations of the framebuffer: whole bytes where the operation allows, masked bytes at the
// ends of a span.
#include <algorithm>
#include <cstring>

#include "machine/framebuffer.h"
#include "machine/framebuffer_bits.h"

using fbbits::Fetch8;
using fbbits::SpanMask;

void Framebuffer::ApplyByte(uint8_t* b, uint8_t mask, uint8_t bits, uint8_t colour, Ink ink)
{
    switch (ink) {
    case Ink::Paint: {   // 1-bits take the colour, 0-bits stay
        uint8_t m = mask & bits;
        *b = colour ? (*b | m) : (*b & ~m);
        break;
    }
    case Ink::Invert:
        *b ^= mask & bits;
        break;
    case Ink::Opaque: {  // 1-bits the colour, 0-bits the other colour
        uint8_t v = colour ? bits : static_cast<uint8_t>(~bits);
        *b = (*b & ~mask) | (v & mask);
        break;
    }
    }
}

bool Framebuffer::ClipLimits(int* x1, int* y1, int* x2, int* y2) const
{
    *x1 = std::max<int>(clipX1_, 0);
    *y1 = std::max<int>(clipY1_, 0);
    *x2 = std::min<int>(clipX2_, kWidth - 1);
    *y2 = std::min<int>(clipY2_, kHeight - 1);
    return *x1 <= *x2 && *y1 <= *y2;
}

bool Framebuffer::ClipRow(int y, int* xa, int* xb) const
{
    int cx1, cy1, cx2, cy2;
    if (!ClipLimits(&cx1, &cy1, &cx2, &cy2) || y < cy1 || y > cy2)
        return false;
    *xa = std::max(*xa, cx1);
    *xb = std::min(*xb, cx2);
    return *xa <= *xb;
}

void Framebuffer::Plot(int x, int y)
{
    int xa = x, xb = x;
    if (!ClipRow(y, &xa, &xb))
        return;
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    ApplyByte(&bits_[y * kStride + (x >> 3)], bit, 0xFF, colour_, ShapeInk());
}

// `bits` is the byte pattern that every byte of the row gets (a fill pattern row, or FFh).
void Framebuffer::FillRow(int y, int xa, int xb, uint8_t bits, Ink ink)
{
    if (!ClipRow(y, &xa, &xb))
        return;
    uint8_t* row = &bits_[y * kStride];
    int first = xa >> 3, last = xb >> 3;
    if (first == last) {
        ApplyByte(&row[first], SpanMask(xa & 7, xb & 7), bits, colour_, ink);
        return;
    }
    ApplyByte(&row[first], SpanMask(xa & 7, 7), bits, colour_, ink);
    ApplyByte(&row[last], SpanMask(0, xb & 7), bits, colour_, ink);
    if (bits == 0xFF && ink == Ink::Paint) {
        std::memset(&row[first + 1], colour_ ? 0xFF : 0x00, last - first - 1);
        return;
    }
    for (int i = first + 1; i < last; ++i)
        ApplyByte(&row[i], 0xFF, bits, colour_, ink);
}

// `src` is a packed row of `width` pixels whose first pixel lands on screen x.
void Framebuffer::BitsRow(int y, int x, const uint8_t* src, int width, Ink ink, uint8_t colour)
{
    int xa = x, xb = x + width - 1;
    if (width <= 0 || !ClipRow(y, &xa, &xb))
        return;
    uint8_t* row = &bits_[y * kStride];
    int size = (width + 7) / 8;
    int first = xa >> 3, last = xb >> 3;
    if (ink == Ink::Opaque && colour == 1 && (x & 7) == 0 && last - first > 1) {
        // Aligned copy: the middle bytes go over as they are.
        std::memcpy(&row[first + 1], src + (first + 1 - (x >> 3)), last - first - 1);
        ApplyByte(&row[first], SpanMask(xa & 7, 7), Fetch8(src, size, first * 8 - x), 1, Ink::Opaque);
        ApplyByte(&row[last], SpanMask(0, xb & 7), Fetch8(src, size, last * 8 - x), 1, Ink::Opaque);
        return;
    }
    for (int i = first; i <= last; ++i) {
        int lo = i == first ? (xa & 7) : 0;
        int hi = i == last ? (xb & 7) : 7;
        ApplyByte(&row[i], SpanMask(lo, hi), Fetch8(src, size, i * 8 - x), colour, ink);
    }
}

// Copies the pixels xa..xb (already clipped) of row src to row dst.
void Framebuffer::CopyRow(int dst, int src, int xa, int xb)
{
    uint8_t* to = &bits_[dst * kStride];
    const uint8_t* from = &bits_[src * kStride];
    int first = xa >> 3, last = xb >> 3;
    if (first == last) {
        ApplyByte(&to[first], SpanMask(xa & 7, xb & 7), from[first], 1, Ink::Opaque);
        return;
    }
    ApplyByte(&to[first], SpanMask(xa & 7, 7), from[first], 1, Ink::Opaque);
    ApplyByte(&to[last], SpanMask(0, xb & 7), from[last], 1, Ink::Opaque);
    std::memmove(&to[first + 1], &from[first + 1], last - first - 1);
}
