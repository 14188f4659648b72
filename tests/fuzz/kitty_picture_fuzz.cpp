// Any screen, scale, colours and band as a kitty image's zlib stream: zlib inflates it, its
// checksum checked, to exactly the band's pixels, and no write goes past its room.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/palette.h"
#include "frontend/tty/run_deflate.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "kitty picture: %s\n", what);
        std::abort();
    }
}

}  // namespace

// Eight bytes of choices (scale, the band, the colours), then the screen's bytes, taken again
// from `shift` bytes on for each row so that short inputs make rows alike and rows shifted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const int scale = 1 + data[0] % 20, shift = data[1], height = 200 * scale;
    const int first = (data[2] << 8 | data[3]) % height;
    const int count = 1 + data[4] % std::min(height - first, 3 * scale + 2);
    const Rgb colours[2] = {{data[5], data[6], data[7]}, data[8] & 1 ? Rgb{data[5], data[6], data[7]}
                                                                      : Rgb{data[7], data[5], data[6]}};
    const uint8_t* bytes = data + 9;
    const size_t n = size - 9;
    std::vector<uint8_t> bits(16000, 0);
    if (n)
        for (size_t k = 0; k < bits.size(); ++k)
            bits[k] = bytes[(k % 80 + k / 80 * static_cast<size_t>(shift)) % n];

    PictureDeflater deflater(scale, colours);
    deflater.Start(bits.data());
    std::string packed;
    deflater.Deflate(&packed, first, count);

    std::string want, line;
    for (int y = first; y < first + count; ++y) {
        if (y == first || y % scale == 0) {   // a screen row's pixels, for its terminal rows
            line.clear();
            for (int x = 0; x < 640 * scale; ++x) {
                const int sx = x / scale;
                const Rgb c = colours[bits[static_cast<size_t>(y / scale * 80 + sx / 8)] >> (7 - sx % 8) & 1];
                line += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
            }
        }
        want += line;
    }
    std::string rgb(want.size() + 1, '\0');
    uLongf got = static_cast<uLongf>(rgb.size());
    Check(uncompress(reinterpret_cast<Bytef*>(rgb.data()), &got, reinterpret_cast<const Bytef*>(packed.data()),
                     static_cast<uLong>(packed.size())) == Z_OK,
          "the stream does not inflate");
    Check(got == want.size() && std::memcmp(rgb.data(), want.data(), want.size()) == 0, "other pixels");
    return 0;
}
