// Row operations of the framebuffer: whole bytes through the span loops, masked bytes at the
// ends of a span. The clip rectangle is applied once per shape, not per row.
#include <algorithm>
#include <cstring>

#include "machine/screen/framebuffer.h"
#include "machine/screen/framebuffer_bits.h"

using fbbits::SpanMask;
using fbspan::Op;

// The same as ApplyByte on whole bytes.
Op Framebuffer::SpanOp(Ink ink, uint8_t colour)
{
    switch (ink) {
    case Ink::Paint: return colour ? Op::Or : Op::AndNot;
    case Ink::Invert: return Op::Xor;
    case Ink::Opaque: return colour ? Op::Copy : Op::CopyNot;
    }
    return Op::Or;
}

bool Framebuffer::ClipLimits(int* x1, int* y1, int* x2, int* y2) const
{
    *x1 = std::max<int>(clipX1_, 0);
    *y1 = std::max<int>(clipY1_, 0);
    *x2 = std::min<int>(clipX2_, kWidth - 1);
    *y2 = std::min<int>(clipY2_, kHeight - 1);
    return *x1 <= *x2 && *y1 <= *y2;
}

bool Framebuffer::ClipRect(int* x1, int* y1, int* x2, int* y2) const
{
    int cx1, cy1, cx2, cy2;
    if (!ClipLimits(&cx1, &cy1, &cx2, &cy2))
        return false;
    *x1 = std::max(*x1, cx1);
    *y1 = std::max(*y1, cy1);
    *x2 = std::min(*x2, cx2);
    *y2 = std::min(*y2, cy2);
    return *x1 <= *x2 && *y1 <= *y2;
}

void Framebuffer::Plot(int x, int y)
{
    int x1 = x, y1 = y, x2 = x, y2 = y;
    if (!ClipRect(&x1, &y1, &x2, &y2))
        return;
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    ApplyByte(&bits_[y * kStride + (x >> 3)], bit, 0xFF, colour_, ShapeInk());
}

// A solid box (no pattern), or one whose row y gets the pattern byte y mod 8 in every byte.
void Framebuffer::FillRect(int x1, int y1, int x2, int y2, const uint8_t* pattern)
{
    if (!ClipRect(&x1, &y1, &x2, &y2))
        return;
    Op op = SpanOp(ShapeInk(), colour_);
    if (x1 == 0 && x2 == kWidth - 1) {
        FillWholeRows(y1, y2, pattern, op);
        return;
    }
    int first = x1 >> 3, last = x2 >> 3;
    fbspan::FillRows(&bits_[y1 * kStride + first], kStride, y2 - y1 + 1, last - first + 1, pattern, y1,
                     SpanMask(x1 & 7, 7), SpanMask(0, x2 & 7), op);
}

// Whole rows lie end to end, so without a pattern they are one span; with one, each row is
// a span of its pattern byte.
void Framebuffer::FillWholeRows(int y1, int y2, const uint8_t* pattern, Op op)
{
    uint8_t* start = &bits_[y1 * kStride];
    int rows = y2 - y1 + 1;
    if (pattern)
        fbspan::FillRows(start, kStride, rows, kStride, pattern, y1, 0xFF, 0xFF, op);
    else if (op == Op::Or || op == Op::AndNot)
        std::memset(start, op == Op::Or ? 0xFF : 0x00, rows * kStride);   // a plain store, the C library's best
    else
        fbspan::FillRows(start, 0, 1, rows * kStride, nullptr, 0, 0xFF, 0xFF, op);
}

// The pixels xa..xb (already clipped) of rows ya..yb from packed rows of `size` bytes, `stride`
// apart from `src` on, whose first pixel lands on screen x.
void Framebuffer::BitsRows(int ya, int yb, int xa, int xb, int x, const uint8_t* src, int stride, int size, Ink ink,
                           uint8_t colour)
{
    int first = xa >> 3, last = xb >> 3;
    // The source bit under the first byte's pixel 0, above -8.
    fbspan::PutRows(&bits_[ya * kStride + first], kStride, src, stride, yb - ya + 1, last - first + 1, size,
                    first * 8 - x, SpanMask(xa & 7, 7), SpanMask(0, xb & 7), SpanOp(ink, colour));
}

// Rows ya..yb, pixels xa..xb (already clipped), each from the row d below (up) or above.
void Framebuffer::MoveRows(int ya, int yb, int xa, int xb, int d, bool up)
{
    int rows = yb - ya + 1 - d;
    int step = up ? kStride : -kStride;
    uint8_t* to = &bits_[(up ? ya : yb) * kStride];
    const uint8_t* from = to + d * step;
    int first = xa >> 3, last = xb >> 3;
    // Rows are taken in the order that reads each before it is written over.
    fbspan::PutRows(to + first, step, from + first, step, rows, last - first + 1, last - first + 1, 0,
                    SpanMask(xa & 7, 7), SpanMask(0, xb & 7), Op::Copy);
}
