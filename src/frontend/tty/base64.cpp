#include "frontend/tty/base64.h"

#include <cstring>

namespace {

constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, so that three bytes take two look-ups.
struct Pairs {
    char of[4096][2];
    constexpr Pairs() : of()
    {
        for (int v = 0; v < 4096; ++v) {
            of[v][0] = kDigits[v >> 6];
            of[v][1] = kDigits[v & 63];
        }
    }
};
constexpr Pairs kPairs;

}  // namespace

void WriteBase64(char* to, const uint8_t* from, size_t n)
{
    size_t i = 0;
    for (; i + 2 < n; i += 3, to += 4) {
        const uint32_t v = uint32_t{from[i]} << 16 | uint32_t{from[i + 1]} << 8 | from[i + 2];
        std::memcpy(to, kPairs.of[v >> 12], 2);
        std::memcpy(to + 2, kPairs.of[v & 0xFFF], 2);
    }
    if (i < n) {
        const uint32_t v = uint32_t{from[i]} << 16 | (i + 1 < n ? uint32_t{from[i + 1]} << 8 : 0);
        to[0] = kDigits[v >> 18];
        to[1] = kDigits[v >> 12 & 63];
        to[2] = i + 1 < n ? kDigits[v >> 6 & 63] : '=';
        to[3] = '=';
    }
}
