// The kitty graphics protocol: each band of the picture is one image of 24-bit pixels,
// deflated (a two-colour picture shrinks to a few percent) as runs, in chunks of base64.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/tty/base64.h"
#include "frontend/tty/pixels.h"
#include "frontend/tty/run_deflate.h"

namespace {

// One screen row as runs of glass and ink, each screen pixel `scale` pixels wide; a byte of
// eight equal pixels goes whole.
void AppendRuns(RunDeflate* z, const uint8_t* row, const Rgb colours[2], int scale)
{
    int colour = row[0] >> 7, run = 0;
    for (int i = 0; i < 80; ++i) {
        const uint8_t b = row[i];
        if (b == (colour ? 0xFF : 0x00)) {
            run += 8;
            continue;
        }
        for (int k = 7; k >= 0; --k) {
            const int bit = b >> k & 1;
            if (bit != colour) {
                z->Run(colours[colour], run * scale);
                colour = bit;
                run = 0;
            }
            ++run;
        }
    }
    z->Run(colours[colour], run * scale);
}

// For each byte, how often its eight pixels change colour from left to right.
struct Changes {
    uint8_t in[256];
    constexpr Changes() : in()
    {
        for (int b = 0; b < 256; ++b)
            for (int k = 0; k < 7; ++k)
                in[b] += (b >> k & 1) != (b >> (k + 1) & 1);
    }
};
constexpr Changes kChanges;

// The runs of one colour in a screen row.
int RowRuns(const uint8_t* row)
{
    int runs = 1 + kChanges.in[row[0]];
    for (int i = 1; i < 80; ++i)
        runs += kChanges.in[row[i]] + ((row[i - 1] & 1) != row[i] >> 7);
    return runs;
}

// A row the same as the one above is cheaper as a copy of it than as its runs once it has a
// few runs: a copy of it is a piece of at most 258 bytes every 258, each about 24 bits; its
// runs take about 38 bits each and 13 for every 258 bytes.
bool CopyIsShorter(const uint8_t* row, int rowBytes)
{
    const int pieces = (rowBytes + 257) / 258;
    return pieces * 24 < RowRuns(row) * 38 + pieces * 13;
}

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
    std::string packed;
    RunDeflate z(&packed, 3 * w);
    const Rgb colours[2] = {p.off, p.on};
    const uint8_t* shown = nullptr;   // the screen row the last terminal row showed
    for (int y = top; y < top + h; ++y) {
        const uint8_t* row = bits + (y - l.y0) / l.scale * 80;
        const bool repeat = shown && 3 * w <= RunDeflate::kMaxRepeat && std::memcmp(row, shown, 80) == 0 &&
                            CopyIsShorter(row, 3 * w);
        if (repeat)
            z.BeginRepeat();
        AppendRuns(&z, row, colours, l.scale);
        if (repeat)
            z.EndRepeat();
        shown = row;
    }
    z.Finish();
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
