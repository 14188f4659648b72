// Save image and put image. The image: an 8-byte header (width and height as 16-bit
// little-endian values, then 4 zero bytes) and the rows, each (width + 7) / 8 bytes with the
// rectangle's left pixel in bit 7 of its first byte: exactly 8 + ((x2 - x1 + 8) div 8) x
// (y2 - y1 + 1) bytes. Saving reads the screen: the clip rectangle limits drawing, not reading,
// and pixels off the screen are saved as 0.
#include <algorithm>
#include <cstring>

#include "machine/screen/framebuffer.h"
#include "machine/screen/framebuffer_bits.h"

using fbbits::Fetch8;

namespace {
constexpr int kHeader = 8;

void PutWord(uint8_t* p, int value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

int GetWord(const uint8_t* p) { return p[0] | (p[1] << 8); }

// An image's identity for the screen's text: its size and pixels (FNV-1a).
uint64_t ImageHash(const uint8_t* image)
{
    const size_t size = kHeader + static_cast<size_t>((GetWord(image) + 7) / 8) * GetWord(image + 2);
    uint64_t h = 0xcbf29ce484222325u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ image[i]) * 0x100000001b3u;
    return h;
}
}  // namespace

void Framebuffer::SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer)
{
    int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (width <= 0 || height <= 0) {
        // An empty image is its header of zeros, cut to the stated size, which a bottom two or
        // more rows above the top makes smaller than the header or negative.
        int room = kHeader + ((x2 - x1 + 8) / 8) * (y2 - y1 + 1);
        std::memset(buffer, 0, std::clamp(room, 0, kHeader));
        return;
    }
    std::memset(buffer, 0, kHeader);
    PutWord(buffer, width);
    PutWord(buffer + 2, height);
    int rowBytes = (width + 7) / 8;
    uint8_t* rows = buffer + kHeader;
    // Rows off the screen are 0; those on it lie end to end in both places when the image
    // is as wide as the screen.
    int top = std::clamp<int>(-y1, 0, height), bottom = std::clamp<int>(kHeight - y1, top, height);
    std::memset(rows, 0, top * rowBytes);
    std::memset(rows + bottom * rowBytes, 0, (height - bottom) * rowBytes);
    if (bottom > top && x1 == 0 && width == kWidth)
        std::memcpy(rows + top * rowBytes, &bits_[(y1 + top) * kStride], (bottom - top) * kStride);
    else if (bottom > top)
        SaveRows(x1, y1, x2, top, bottom, rows);
    if (keepText_)
        text_.Saved({x1, y1, x2, y2}, ImageHash(buffer));
}

void Framebuffer::SaveRows(int x1, int y1, int x2, int top, int bottom, uint8_t* rows) const
{
    const int width = x2 - x1 + 1, rowBytes = (width + 7) / 8;
    // A row's last byte may hold pixels right of x2, which the image keeps as 0.
    const uint8_t tailMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    if (x1 >= 0 && x2 < kWidth) {
        fbspan::CopyRows(rows + top * rowBytes, rowBytes, &bits_[(y1 + top) * kStride + (x1 >> 3)], kStride,
                         bottom - top, rowBytes, x1 & 7, fbspan::Op::Copy, tailMask);
        return;
    }
    for (int r = top; r < bottom; ++r) {
        for (int i = 0; i < rowBytes; ++i)
            rows[r * rowBytes + i] = Fetch8(&bits_[(y1 + r) * kStride], kStride, x1 + 8 * i);
        rows[r * rowBytes + rowBytes - 1] &= tailMask;
    }
}

void Framebuffer::PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer)
{
    // Rule 3 inverts under the image's 1-bits; any other rule copies the image as it is.
    int width = GetWord(buffer), height = GetWord(buffer + 2);
    int rowBytes = (width + 7) / 8;
    const uint8_t* rows = buffer + kHeader;
    Ink ink = rule == 3 ? Ink::Invert : Ink::Opaque;
    if (keepText_ && width > 0 && height > 0) {
        const ScreenRect r{x, y, x + width - 1, y + height - 1};
        ink == Ink::Invert ? text_.Inverted(r) : text_.Put(r, ImageHash(buffer));
    }
    int xa = x, ya = y, xb = x + width - 1, yb = y + height - 1;
    if (ClipRect(&xa, &ya, &xb, &yb)) {
        if (ink == Ink::Opaque && x == 0 && width == kWidth && xb - xa + 1 == kWidth) {
            std::memcpy(&bits_[ya * kStride], rows + (ya - y) * rowBytes, (yb - ya + 1) * kStride);
        } else {
            BitsRows(ya, yb, xa, xb, x, rows + (ya - y) * rowBytes, rowBytes, rowBytes, ink, 1);
        }
    }
    Touch();
}
