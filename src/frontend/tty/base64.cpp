#include "frontend/tty/base64.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, as they lie in memory, so that three bytes take two
// look-ups.
struct Pairs {
    uint16_t of[4096];
    constexpr Pairs() : of()
    {
        for (int v = 0; v < 4096; ++v)
            of[v] = static_cast<uint16_t>(static_cast<uint8_t>(kDigits[v >> 6]) | static_cast<uint8_t>(kDigits[v & 63]) << 8);
    }
};
constexpr Pairs kPairs;

}  // namespace

void WriteBase64(char* to, const uint8_t* from, size_t n)
{
    static_assert(std::endian::native == std::endian::little, "the digits are put together as they lie in memory");
    size_t i = 0;
    // Six bytes to eight digits in one store, from a word read whole (its last two bytes unused).
    for (; i + 8 <= n; i += 6, to += 8) {
        uint64_t v;
        std::memcpy(&v, from + i, 8);
        v = __builtin_bswap64(v) >> 16;
        const uint64_t digits = uint64_t{kPairs.of[v >> 36]} | uint64_t{kPairs.of[v >> 24 & 0xFFF]} << 16 |
                                uint64_t{kPairs.of[v >> 12 & 0xFFF]} << 32 | uint64_t{kPairs.of[v & 0xFFF]} << 48;
        std::memcpy(to, &digits, 8);
    }
    for (; i + 2 < n; i += 3, to += 4) {
        const uint32_t v = uint32_t{from[i]} << 16 | uint32_t{from[i + 1]} << 8 | from[i + 2];
        const uint32_t digits = uint32_t{kPairs.of[v >> 12]} | uint32_t{kPairs.of[v & 0xFFF]} << 16;
        std::memcpy(to, &digits, 4);
    }
    if (i < n) {
        const uint32_t v = uint32_t{from[i]} << 16 | (i + 1 < n ? uint32_t{from[i + 1]} << 8 : 0);
        to[0] = kDigits[v >> 18];
        to[1] = kDigits[v >> 12 & 63];
        to[2] = i + 1 < n ? kDigits[v >> 6 & 63] : '=';
        to[3] = '=';
    }
}
