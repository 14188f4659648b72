// Byte helpers shared by the framebuffer's files: rows are 1 bit a pixel, bit 7 leftmost.
#pragma once
#include <cstdint>

namespace fbbits {

// The bits of the pixels lo..hi (0-7, lo <= hi) of one byte.
inline uint8_t SpanMask(int lo, int hi)
{
    return static_cast<uint8_t>((0xFFu >> lo) & (0xFFu << (7 - hi)));
}

// Eight bits of a packed row, starting at bit offset `offset` (may be negative); bits outside
// the row's `size` bytes read as 0.
inline uint8_t Fetch8(const uint8_t* row, int size, int offset)
{
    int q = offset >> 3;   // floor division, also for negative offsets
    int r = offset & 7;
    uint32_t hi = (q >= 0 && q < size) ? row[q] : 0;
    if (r == 0)
        return static_cast<uint8_t>(hi);
    uint32_t lo = (q + 1 >= 0 && q + 1 < size) ? row[q + 1] : 0;
    return static_cast<uint8_t>(((hi << 8) | lo) >> (8 - r));
}

}  // namespace fbbits
