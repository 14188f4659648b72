// The kitty graphics protocol: each band of the picture is one image of 24-bit pixels,
// deflated (a two-colour picture shrinks to a few percent), in chunks of base64.
#include <algorithm>
#include <string>

#include "frontend/tty/base64.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/run_deflate.h"

namespace {

// Image numbers of our own, far from the small ones other programs pick.
constexpr int kFirstImageId = 0x454E0000;
// The protocol's largest piece of data, in digits, and the bytes it carries.
constexpr size_t kChunk = 4096, kChunkBytes = kChunk / 4 * 3;

}  // namespace

void AppendKittyClear(std::string* out) { *out += "\x1b_Ga=d,d=A,q=2\x1b\\"; }

void AppendKittyBand(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p, int cellRow,
                     bool replace)
{
    const int id = kFirstImageId + cellRow;
    const int top = std::max(l.y0, cellRow * l.cellH);
    const int w = 640 * l.scale, h = std::min(l.y0 + 200 * l.scale, (cellRow + 1) * l.cellH) - top;
    thread_local std::string packed;   // kept for its room: a frame deflates many bands
    packed.clear();
    const Rgb colours[2] = {p.off, p.on};
    DeflatePicture(&packed, bits, top - l.y0, h, l.scale, colours);

    if (replace)   // the old image and its placement go, so the terminal keeps one per band
        *out += "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
    *out += "\x1b[" + std::to_string(top / l.cellH + 1) + ";" + std::to_string(l.x0 / l.cellW + 1) + "H";
    const size_t chunks = std::max<size_t>(1, (packed.size() + kChunkBytes - 1) / kChunkBytes);
    // Room for this band without moving the frame's bands before it again for each one.
    if (const size_t need = out->size() + 128 + Base64Size(packed.size()) + chunks * 9; need > out->capacity())
        out->reserve(std::max(need, 2 * out->capacity()));
    const auto* from = reinterpret_cast<const uint8_t*>(packed.data());
    for (size_t at = 0; at < packed.size() || at == 0; at += kChunkBytes) {
        *out += "\x1b_G";
        if (at == 0)
            *out += "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(id) + ",s=" + std::to_string(w) +
                    ",v=" + std::to_string(h) + ",X=" + std::to_string(l.x0 % l.cellW) +
                    ",Y=" + std::to_string(top % l.cellH) + ",";
        const size_t n = std::min(kChunkBytes, packed.size() - at);
        *out += at + n < packed.size() ? "m=1;" : "m=0;";
        const size_t digits = out->size();
        out->resize(digits + Base64Size(n));
        WriteBase64(out->data() + digits, from + at, n);
        *out += "\x1b\\";
    }
}
