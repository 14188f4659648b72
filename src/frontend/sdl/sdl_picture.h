// The 1-bit screen as the window's 32-bit texture pixels.
#pragma once
#include <cstdint>

class PictureConverter {
public:
    PictureConverter(uint32_t on, uint32_t off);
    // Writes the 640 x 200 pixels of a screen of 80 bytes a row into rows `pitch` bytes apart.
    void Convert(const uint8_t* bits, void* pixels, int pitch) const;

private:
    // The eight pixels of each byte value, so that a screen byte becomes its pixels in one copy.
    alignas(32) uint32_t table_[256][8];
};
