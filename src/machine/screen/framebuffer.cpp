// The graphics service's state, boxes, lines, points and scrolling. Decisions a real service
// makes and the function table leaves open:
// - A line moves the current position to its end point, so lines can be chained; a box leaves
//   the position where it was. Callers set the position before each of them anyway.
// - Write rule 3 inverts the pixels that the shape sets, whatever the colour; rules 0, 8 and
//   any other rule paint them in the current colour.
// - Fill style 2: the pattern's 1-bits are drawn like a solid box's pixels, its 0-bits are left
//   as they were. Pattern row y mod 8, bit 7 - x mod 8, on screen coordinates.
// - A line style's bits are used from bit 15 down, one per pixel, starting afresh with each
//   line and each side of an outline; off pixels are left as they were.
#include "machine/screen/framebuffer.h"
#include "machine/screen/framebuffer_bits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Framebuffer::Framebuffer() { std::memset(bits_, 0, sizeof bits_); }

uint16_t Framebuffer::SetMode(uint8_t mode)
{
    if (mode == 0x06) {
        // A mode set clears the screen, and the screen it defines is the clip rectangle.
        std::memset(bits_, 0, sizeof bits_);
        clipX1_ = clipY1_ = 0;
        clipX2_ = kWidth - 1;
        clipY2_ = kHeight - 1;
        graphics_ = true;
        text_.Clear();
        Touch();
    } else if (mode == 0x03) {
        graphics_ = false;
        text_.Clear();
        Touch();
    }
    return mode;
}

void Framebuffer::SetFillPattern(const uint8_t* pattern) { std::memcpy(pattern_, pattern, sizeof pattern_); }

void Framebuffer::SetClip(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    clipX1_ = x1;
    clipY1_ = y1;
    clipX2_ = x2;
    clipY2_ = y2;
}

void Framebuffer::Move(int16_t x, int16_t y)
{
    posX_ = x;
    posY_ = y;
}

void Framebuffer::Color(uint8_t colour) { colour_ = colour ? 1 : 0; }
void Framebuffer::Rule(uint8_t rule) { rule_ = rule; }
void Framebuffer::LineStyle(uint16_t pattern) { lineStyle_ = pattern; }

void Framebuffer::Box(uint8_t fill, int16_t x, int16_t y)
{
    int x1 = std::min<int>(posX_, x), x2 = std::max<int>(posX_, x);
    int y1 = std::min<int>(posY_, y), y2 = std::max<int>(posY_, y);
    if (keepText_ && fill <= 2) {
        // An outline frames what is drawn inside it next; a fill paints over what lay there,
        // or with rule 3 shows it inverted.
        int xa = x1, ya = y1, xb = x2, yb = y2;
        if (fill == 0)
            text_.Outlined({x1, y1, x2, y2});
        else if (ClipRect(&xa, &ya, &xb, &yb))
            rule_ == 3 ? text_.Inverted({xa, ya, xb, yb}) : text_.Covered({xa, ya, xb, yb}, fill == 1 && colour_);
    }
    switch (fill) {
    case 0:
        Outline(x1, y1, x2, y2);
        break;
    case 1:
        FillRect(x1, y1, x2, y2, nullptr);
        break;
    case 2:
        FillRect(x1, y1, x2, y2, pattern_);
        break;
    default:
        return;
    }
    Touch();
}

// Each pixel once, so that an outline drawn with rule 3 inverts its corners only once.
void Framebuffer::Outline(int x1, int y1, int x2, int y2)
{
    // The clip holds for the whole outline, so it is looked up once, and a side along a row is
    // set a byte at a time. Each pixel is set once, so inverting leaves a frame.
    int cx1, cy1, cx2, cy2;
    if (!ClipLimits(&cx1, &cy1, &cx2, &cy2))
        return;
    const Ink ink = ShapeInk();
    auto on = [this](int step) { return (lineStyle_ >> (15 - step % 16)) & 1; };
    // The style repeats every 16 pixels from x1: a byte's eight pixels are eight bits of it.
    const uint32_t twice = static_cast<uint32_t>(lineStyle_) << 16 | lineStyle_;
    auto row = [&](int y) {
        const int xa = std::max(x1, cx1), xb = std::min(x2, cx2);
        if (y < cy1 || y > cy2 || xa > xb)
            return;
        for (int byte = xa >> 3; byte <= xb >> 3; ++byte) {
            const int phase = (byte * 8 - x1) & 15;
            const int from = std::max(xa, byte * 8) & 7, to = std::min(xb, byte * 8 + 7) & 7;
            ApplyByte(&bits_[y * kStride + byte], static_cast<uint8_t>(twice >> (24 - phase)) & fbbits::SpanMask(from, to),
                      0xFF, colour_, ink);
        }
    };
    auto column = [&](int x) {
        if (x < cx1 || x > cx2)
            return;
        for (int y = std::max(y1 + 1, cy1), yb = std::min(y2 - 1, cy2); y <= yb; ++y)
            if (on(y - y1))
                ApplyByte(&bits_[y * kStride + (x >> 3)], static_cast<uint8_t>(0x80 >> (x & 7)), 0xFF, colour_, ink);
    };
    row(y1);
    if (y2 != y1)
        row(y2);
    column(x1);
    if (x2 != x1)
        column(x2);
}

void Framebuffer::Line(int16_t x, int16_t y)
{
    // Bresenham over the whole line; the clip test is per pixel, so a clipped line keeps the
    // pixels and the style phase it would have on a larger screen.
    int x0 = posX_, y0 = posY_;
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    for (int step = 0;; ++step) {
        if ((lineStyle_ >> (15 - step % 16)) & 1)
            Plot(x0, y0);
        if (x0 == x && y0 == y)
            break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    posX_ = x;
    posY_ = y;
    Touch();
}

void Framebuffer::Point(int16_t x, int16_t y)
{
    Plot(x, y);
    Touch();
}

void Framebuffer::Scroll(uint8_t dir, uint16_t distance, uint16_t /*si*/, int16_t x2, int16_t y2)
{
    // The rectangle from the current position, within the clip rectangle; the strip that the
    // move uncovers keeps its old pixels for the caller to redraw.
    int cx1, cy1, cx2, cy2;
    if ((dir != 2 && dir != 3) || distance == 0 || !ClipLimits(&cx1, &cy1, &cx2, &cy2))
        return;
    int xa = std::max(std::min<int>(posX_, x2), cx1), xb = std::min(std::max<int>(posX_, x2), cx2);
    int ya = std::max(std::min<int>(posY_, y2), cy1), yb = std::min(std::max<int>(posY_, y2), cy2);
    int d = distance;
    if (xa > xb || yb - ya + 1 <= d)
        return;
    if (xa == 0 && xb == kWidth - 1) {
        // Whole rows lie end to end: one move.
        int from = dir == 2 ? ya + d : ya, to = dir == 2 ? ya : ya + d;
        std::memmove(&bits_[to * kStride], &bits_[from * kStride], (yb - ya + 1 - d) * kStride);
    } else {
        MoveRows(ya, yb, xa, xb, d, dir == 2);
    }
    if (keepText_)
        text_.Moved({xa, ya, xb, yb}, dir == 2 ? -d : d);
    Touch();
}
