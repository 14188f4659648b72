// Save image and put image. The image: an 8-byte header (width and height as 16-bit
// little-endian values, then 4 zero bytes) and the rows, each (width + 7) / 8 bytes with the
// rectangle's left pixel in bit 7 of its first byte: exactly 8 + ((x2 - x1 + 8) div 8) x
// (y2 - y1 + 1) bytes. Saving reads the screen: the clip rectangle limits drawing, not reading,
// and pixels off the screen are saved as 0.
#include <algorithm>
#include <cstring>

#include "machine/framebuffer.h"
#include "machine/framebuffer_bits.h"

using fbbits::Fetch8;

namespace {
constexpr int kHeader = 8;

void PutWord(uint8_t* p, int value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

int GetWord(const uint8_t* p) { return p[0] | (p[1] << 8); }
}  // namespace

void Framebuffer::SaveImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer)
{
    int width = x2 - x1 + 1, height = y2 - y1 + 1;
    if (width <= 0 || height <= 0)
        width = height = 0;
    std::memset(buffer, 0, kHeader);
    PutWord(buffer, width);
    PutWord(buffer + 2, height);
    int rowBytes = (width + 7) / 8;
    uint8_t tailMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
    for (int r = 0; r < height; ++r) {
        uint8_t* out = buffer + kHeader + r * rowBytes;
        int y = y1 + r;
        if (y < 0 || y >= kHeight) {
            std::memset(out, 0, rowBytes);
            continue;
        }
        const uint8_t* row = &bits_[y * kStride];
        if ((x1 & 7) == 0 && x1 >= 0 && x2 < kWidth) {
            std::memcpy(out, row + x1 / 8, rowBytes);
        } else {
            for (int i = 0; i < rowBytes; ++i)
                out[i] = Fetch8(row, kStride, x1 + 8 * i);
        }
        out[rowBytes - 1] &= tailMask;
    }
}

void Framebuffer::PutImage(uint8_t rule, int16_t x, int16_t y, const uint8_t* buffer)
{
    // Rule 3 inverts under the image's 1-bits; any other rule copies the image as it is.
    int width = GetWord(buffer), height = GetWord(buffer + 2);
    int rowBytes = (width + 7) / 8;
    Ink ink = rule == 3 ? Ink::Invert : Ink::Opaque;
    for (int r = 0; r < height; ++r)
        BitsRow(y + r, x, buffer + kHeader + r * rowBytes, width, ink, 1);
    Touch();
}
