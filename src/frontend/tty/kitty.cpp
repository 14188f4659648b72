// The kitty graphics protocol: each band of the picture is one image of 24-bit pixels,
// deflated (a two-colour picture shrinks to a few percent), in chunks of base64.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/tty/base64.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/run_deflate.h"

namespace {

// Image numbers of our own, far from the small ones other programs pick.
constexpr int kFirstImageId = 0x454E0000;
// The protocol's largest piece of data, in digits, and the bytes it carries.
constexpr size_t kChunk = 4096, kChunkBytes = kChunk / 4 * 3;

// A command's text and numbers, put together on the stack: a frame has dozens of them.
class Text {
public:
    Text& operator<<(std::string_view s)
    {
        std::memcpy(text_ + size_, s.data(), s.size());
        size_ += s.size();
        return *this;
    }
    Text& operator<<(int v)
    {
        size_ = static_cast<size_t>(std::to_chars(text_ + size_, text_ + sizeof text_, v).ptr - text_);
        return *this;
    }
    void AppendTo(std::string* out) const { out->append(text_, size_); }

private:
    char text_[192];   // the longest: an image's removal, the cursor's move and its first chunk's keys
    size_t size_ = 0;
};

}  // namespace

void AppendKittyClear(std::string* out) { *out += "\x1b_Ga=d,d=A,q=2\x1b\\"; }

void AppendKittyBands(std::string* out, const uint8_t* bits, const PixelLayout& l, const Palette& p,
                      const std::vector<int>& cellRows, bool replace)
{
    const Rgb colours[2] = {p.off, p.on};
    // Kept from frame to frame for its code and its room.
    thread_local std::unique_ptr<PictureDeflater> deflater;
    if (!deflater || !deflater->Makes(l.scale, colours))
        deflater = std::make_unique<PictureDeflater>(l.scale, colours);
    deflater->Start(bits);
    thread_local std::string packed;   // kept for its room
    for (const int cellRow : cellRows) {
        const int id = kFirstImageId + cellRow;
        const int top = std::max(l.y0, cellRow * l.cellH);
        const int h = std::min(l.y0 + 200 * l.scale, (cellRow + 1) * l.cellH) - top;
        packed.clear();
        deflater->Deflate(&packed, top - l.y0, h);

        const size_t chunks = std::max<size_t>(1, (packed.size() + kChunkBytes - 1) / kChunkBytes);
        // Room for this band without moving the bands before it again for each one.
        if (const size_t need = out->size() + 192 + Base64Size(packed.size()) + chunks * 9; need > out->capacity())
            out->reserve(std::max(need, 2 * out->capacity()));
        Text t;
        if (replace)   // the old image and its placement go, so the terminal keeps one per band
            t << "\x1b_Ga=d,d=I,i=" << id << ",q=2\x1b\\";
        t << "\x1b[" << top / l.cellH + 1 << ";" << l.x0 / l.cellW + 1 << "H";
        t << "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=" << id << ",s=" << 640 * l.scale << ",v=" << h << ",X=" << l.x0 % l.cellW
          << ",Y=" << top % l.cellH << ",";
        t.AppendTo(out);
        const auto* from = reinterpret_cast<const uint8_t*>(packed.data());
        for (size_t at = 0; at < packed.size() || at == 0; at += kChunkBytes) {
            if (at > 0)
                *out += "\x1b_G";
            const size_t n = std::min(kChunkBytes, packed.size() - at);
            *out += at + n < packed.size() ? "m=1;" : "m=0;";
            const size_t digits = out->size();
            out->resize(digits + Base64Size(n));
            WriteBase64(out->data() + digits, from + at, n);
            *out += "\x1b\\";
        }
    }
}
