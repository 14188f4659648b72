/*
 * Expands the 1-bit screen to 32-bit pixels a byte at a time, through a table built once for a
 * pair of colours.
 */
#include "frontend/sdl/sdl_picture.h"

#include <cstring>

#include "machine/screen/framebuffer.h"

PictureConverter::PictureConverter(uint32_t on, uint32_t off)
{
    // The top bit is the leftmost pixel: 0x81 becomes on, six times off, on.
    for (int b = 0; b < 256; ++b)
        for (int bit = 0; bit < 8; ++bit)
            table_[b][bit] = (b >> (7 - bit)) & 1 ? on : off;
}

void PictureConverter::Convert(const uint8_t* bits, void* pixels, int pitch) const
{
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
        auto* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
        const uint8_t* screen = bits + y * Framebuffer::kStride;
        for (int i = 0; i < Framebuffer::kStride; ++i)
            std::memcpy(row + i * sizeof table_[0], table_[screen[i]], sizeof table_[0]);
    }
}
