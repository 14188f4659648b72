// The kitty graphics protocol: each band of the picture is one image of 24-bit pixels,
// deflated (a two-colour picture shrinks to a few percent), in chunks of base64.
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/tty/base64.h"
#include "frontend/tty/pixels.h"

namespace {
// Image numbers of our own, far from the small ones other programs pick.
constexpr int kFirstImageId = 0x454E0000;
constexpr size_t kChunk = 4096;   // the protocol's largest piece of data
}  // namespace

void AppendKittyClear(std::string* out) { *out += "\x1b_Ga=d,d=A,q=2\x1b\\"; }

void AppendKittyBand(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p, int cellRow,
                     bool replace)
{
    const int id = kFirstImageId + cellRow;
    const int top = std::max(l.y0, cellRow * l.cellH);
    const int w = 640 * l.scale, h = std::min(l.y0 + 200 * l.scale, (cellRow + 1) * l.cellH) - top;
    std::string rgb;
    rgb.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    const Rgb colours[3] = {p.off, p.on, p.surround};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb& c = colours[PixelColour(bits, l, l.x0 + x, top + y)];
            rgb.push_back(static_cast<char>(c.r));
            rgb.push_back(static_cast<char>(c.g));
            rgb.push_back(static_cast<char>(c.b));
        }
    uLongf size = compressBound(static_cast<uLong>(rgb.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rgb.data()),
                  static_cast<uLong>(rgb.size()), 6) != Z_OK)
        return;
    packed.resize(size);
    std::string data;
    AppendBase64(&data, packed);

    if (replace)   // the old image and its placement go, so the terminal keeps one per band
        *out += "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
    *out += "\x1b[" + std::to_string(top / l.cellH + 1) + ";" + std::to_string(l.x0 / l.cellW + 1) + "H";
    for (size_t at = 0; at < data.size() || at == 0; at += kChunk) {
        const bool more = at + kChunk < data.size();
        *out += "\x1b_G";
        if (at == 0)
            *out += "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(id) + ",s=" + std::to_string(w) +
                    ",v=" + std::to_string(h) + ",X=" + std::to_string(l.x0 % l.cellW) +
                    ",Y=" + std::to_string(top % l.cellH) + ",";
        *out += more ? "m=1;" : "m=0;";
        out->append(data, at, kChunk);
        *out += "\x1b\\";
    }
}
