#include "frontend/tty/pixels.h"

#include <algorithm>
#include <cstring>

#include "frontend/tty/braille.h"
#include "machine/screen/framebuffer.h"

namespace {
constexpr int kW = Framebuffer::kWidth, kH = Framebuffer::kHeight, kStride = Framebuffer::kStride;

// Inline, in a loop the compiler does in vector registers: a call to memcmp for each of the
// screen's short rows costs more than the comparing.
bool RowsDiffer(const uint8_t* a, const uint8_t* b)
{
    uint8_t differ = 0;
    for (int i = 0; i < kStride; ++i)
        differ |= a[i] ^ b[i];
    return differ != 0;
}
}  // namespace

namespace {

// The picture at this scale, centred, the last row left free; scale 0 where the area is too
// small for it.
PixelLayout Centred(int cols, int rows, int cellW, int cellH, int scale)
{
    PixelLayout l;
    l.cellW = cellW;
    l.cellH = cellH;
    const int areaW = cols * cellW, areaH = rows * cellH, usableH = (rows - 1) * cellH;
    if (scale <= 0 || kW * scale > areaW || kH * scale > usableH)
        return l;
    l.scale = scale;
    l.usableH = usableH;
    l.x0 = (areaW - kW * scale) / 2;
    l.y0 = std::min((areaH - kH * scale) / 2, usableH - kH * scale);
    return l;
}

// The largest scale the area takes, without a limit on the image.
int AreaScale(int cols, int rows, int cellW, int cellH)
{
    if (cellW <= 0 || cellH <= 0 || cols <= 0 || rows <= 1)
        return 0;
    return std::min(cols * cellW / kW, (rows - 1) * cellH / kH);
}

}  // namespace

int SixelImageWidth(const PixelLayout& l) { return kW * l.scale + l.x0 % l.cellW; }
int SixelImageHeight(const PixelLayout& l) { return kH * l.scale + l.y0 % l.cellH; }

PixelLayout FitPixels(int cols, int rows, int cellW, int cellH, int maxW, int maxH)
{
    // A sixel image starts at a cell's corner, so the padding to it must fit the limit too.
    for (int scale = AreaScale(cols, rows, cellW, cellH); scale > 0; --scale) {
        PixelLayout l = Centred(cols, rows, cellW, cellH, scale);
        if ((maxW <= 0 || SixelImageWidth(l) <= maxW) && (maxH <= 0 || SixelImageHeight(l) <= maxH))
            return l;
    }
    PixelLayout none;
    none.cellW = cellW;
    none.cellH = cellH;
    return none;
}

PixelShortfall ShortfallOf(int cols, int rows, int cellW, int cellH, int maxW, int maxH)
{
    PixelShortfall s;
    if (cellW <= 0 || cellH <= 0)
        return s;
    if (AreaScale(cols, rows, cellW, cellH) > 0) {
        // The window holds the picture, the terminal's largest image does not.
        const PixelLayout l = Centred(cols, rows, cellW, cellH, 1);
        s.window = false;
        s.needW = SixelImageWidth(l);
        s.needH = SixelImageHeight(l);
        s.haveW = maxW;
        s.haveH = maxH;
        return s;
    }
    // Whole cells, the last row free: the smallest text area that holds the picture.
    s.needW = (kW + cellW - 1) / cellW * cellW;
    s.needH = ((kH + cellH - 1) / cellH + 1) * cellH;
    s.haveW = cols * cellW;
    s.haveH = rows * cellH;
    return s;
}

int PixelColour(const uint8_t* bits, const PixelLayout& l, int x, int y)
{
    if (x < l.x0 || y < l.y0)
        return 2;
    const int sx = (x - l.x0) / l.scale, sy = (y - l.y0) / l.scale;
    if (sx >= kW || sy >= kH)
        return 2;
    return bits[sy * kStride + sx / 8] >> (7 - sx % 8) & 1;
}

void PixelCanvas::Update(const uint8_t* bits, const PixelLayout& l, std::string* out)
{
    if (l.scale <= 0)
        return;
    std::vector<bool> changed(kH, !valid_);
    if (valid_) {
        bool any = false;
        for (int y = 0; y < kH; ++y) {
            uint8_t* shown = &shown_[y * kStride];
            const uint8_t* row = bits + y * kStride;
            if (RowsDiffer(shown, row)) {
                std::memcpy(shown, row, kStride);
                changed[y] = any = true;
            }
        }
        if (!any)
            return;
    } else {
        shown_.assign(bits, bits + kStride * kH);
    }
    // Room for as much as the largest update yet, so that a large one is not copied as it grows.
    out->reserve(out->size() + largest_);
    const size_t before = out->size();
    if (kind_ == TtyGraphics::Sixel)
        UpdateSixel(bits, l, changed, out);
    else
        UpdateKitty(bits, l, changed, out);
    largest_ = std::max(largest_, out->size() - before);
    valid_ = true;
}

// A sixel image starts at a cell, so the changed screen rows become runs of whole cell rows,
// one image each.
void PixelCanvas::UpdateSixel(const uint8_t* bits, const PixelLayout& l, const std::vector<bool>& changed,
                              std::string* out)
{
    const int firstCell = l.y0 / l.cellH, lastCell = (l.y0 + kH * l.scale - 1) / l.cellH;
    std::vector<bool> cellChanged(lastCell + 1, false);
    for (int y = 0; y < kH; ++y)
        if (changed[y])
            for (int c = (l.y0 + y * l.scale) / l.cellH; c <= (l.y0 + (y + 1) * l.scale - 1) / l.cellH; ++c)
                cellChanged[c] = true;
    for (int c = firstCell; c <= lastCell;) {
        if (!cellChanged[c]) {
            ++c;
            continue;
        }
        int end = c;
        while (end + 1 <= lastCell && cellChanged[end + 1])
            ++end;
        int top = c * l.cellH, bottom = std::min((end + 1) * l.cellH, l.y0 + kH * l.scale);
        SixelRows(l, &top, &bottom);
        AppendMoveTo(out, l.x0 / l.cellW, top / l.cellH);
        AppendSixel(out, bits, l, palette_, top, bottom);
        c = end + 1;
    }
}

void PixelCanvas::UpdateKitty(const uint8_t* bits, const PixelLayout& l, const std::vector<bool>& changed,
                              std::string* out)
{
    if (!valid_)
        AppendKittyClear(out);
    const int first = l.y0 / l.cellH, last = (l.y0 + kH * l.scale - 1) / l.cellH;
    std::vector<int> cellRows;
    for (int c = first; c <= last; ++c) {
        // The screen rows the cell row shows.
        const int from = std::max(0, (c * l.cellH - l.y0) / l.scale);
        const int to = std::min(kH - 1, ((c + 1) * l.cellH - 1 - l.y0) / l.scale);
        bool any = false;
        for (int y = from; y <= to && !any; ++y)
            any = changed[y];
        if (any)
            cellRows.push_back(c);
    }
    AppendKittyBands(out, bits, l, palette_, cellRows, valid_);
}

void SixelRows(const PixelLayout& l, int* top, int* bottom)
{
    for (int t = *top; t >= 0; t -= l.cellH) {
        const int b = t + (*bottom - t + 5) / 6 * 6;
        if (l.usableH <= 0 || b <= l.usableH) {
            *top = t;
            *bottom = b;
            return;
        }
    }
}
