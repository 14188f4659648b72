/*
 * Turns the bytes of an X window dump into one 0xRRGGBB number a pixel, then looks for the
 * palmtop's screen among them. ReadXwd checks sizes before it touches pixels, so a short or odd
 * dump ends in a reason, with the size and pixels left unset.
 */
#include "support/xwd.h"

#include <cstddef>
#include <cstdint>

#include "support/terminal_model.h"

bool ReadXwd(const std::string& bytes, int* w, int* h, std::vector<int>* rgb, std::string* why)
{
    // Header words are big-endian whatever the pixel order: bytes 00 00 05 00 read as 1280.
    auto card = [&](size_t i) {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + i * 4);
        return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    };
    if (bytes.size() < 100)
        return *why = "no dump", false;
    const uint32_t headerSize = card(0), width = card(4), height = card(5), byteOrder = card(7), bpp = card(11),
                   bytesPerLine = card(12), ncolors = card(19);
    // Pixels start after the header and 12 bytes for each colour entry: 100 + 256 * 12 = 3172.
    const size_t data = headerSize + static_cast<size_t>(ncolors) * 12;
    // Four bytes a pixel, or three where a client (konsole) made the server's pixmaps 24-bit.
    const uint32_t size = bpp / 8;
    if ((bpp != 32 && bpp != 24) || bytesPerLine < width * size ||
        bytes.size() < data + static_cast<size_t>(bytesPerLine) * height)
        return *why = "not a dump of the whole screen in 24 or 32-bit pixels", false;
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    rgb->resize(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + data + y * bytesPerLine + x * size);
            const uint8_t* last = p + size - 1;
            // Blue is the lowest byte of the pixel's value: with order 0, bytes 33 22 11 give
            // 0x112233. Otherwise it is the last byte, so counting back from there skips a fourth
            // byte in front.
            const uint32_t v = byteOrder == 0 ? (p[0] | p[1] << 8 | p[2] << 16) : (last[0] | last[-1] << 8 | last[-2] << 16);
            (*rgb)[static_cast<size_t>(y) * width + x] = static_cast<int>(v & 0xFFFFFF);
        }
    return true;
}

bool DumpShows(const std::string& dump, Framebuffer* screen, int* scale, std::string* why)
{
    int w = 0, h = 0;
    std::vector<int> rgb;
    return ReadXwd(dump, &w, &h, &rgb, why) && ScreenFromPixels(rgb, w, h, screen, scale, why);
}
