#include "frontend/tty/run_deflate.h"

#include <algorithm>
#include <cstring>

#include "frontend/tty/run_deflate_code.h"

using namespace rundeflate;

namespace {

// Adler-32's two sums over a screen row's terminal bytes alone: far from 2^64, so not reduced.
void RowSums(const Code& t, const uint8_t* row, uint64_t* sum, uint64_t* weighted)
{
    uint64_t all = 0, placed = 0, less = 0;
    for (int at = 0; at < kStride; at += 8) {
        uint64_t word;
        std::memcpy(&word, row + at, 8);
        if (word == 0 || ~word == 0) {   // eight bytes of glass, or of ink, at once
            all += 8 * t.byteSum[row[at]];
            placed += static_cast<uint64_t>(8 * at + 28) * t.byteSum[row[at]];
            less += 8 * t.byteLess[row[at]];
            continue;
        }
        for (int i = at; i < at + 8; ++i) {
            all += t.byteSum[row[i]];
            placed += static_cast<uint64_t>(i) * t.byteSum[row[i]];
            less += t.byteLess[row[i]];
        }
    }
    const uint64_t s = static_cast<uint64_t>(t.scale);
    *sum = all;
    *weighted = 3 * kRowPixels * s * all - 24 * s * placed - less;
}

// A screen row's bits, from `to`, as runs and copies of patterns, found as the colour changes
// along it: runs that repeat the two before them alternate two lengths, so they are held back
// as a count and written at their end as one copy of that pattern, or as runs where that is
// shorter. Returns how many bits.
uint64_t PlanRow(const Code& t, const uint8_t* row, uint8_t* to)
{
    const int pixel = 3 * t.scale;
    BitWriter w(to);
    auto put = [&w](Bits b) { w.Put(b); };
    // The next run's colour, the last two runs' lengths, and how many runs are held back: they
    // alternate the lengths of the two before them, ending with before1.
    int colour = row[0] >> 7, before1 = -1, before2 = -1, held = 0;
    auto release = [&]() __attribute__((always_inline)) {
        const int c = colour ^ (held & 1), p0 = held & 1 ? before1 : before2, p1 = held & 1 ? before2 : before1;
        const int pairs = held / 2, pixels = pairs * (p0 + p1) + (held & 1) * p0, period = pixel * (p0 + p1);
        if (period <= kWindow) {
            const uint64_t asRuns = static_cast<uint64_t>(pairs) * (t.run[c][p0].cost + t.run[c ^ 1][p1].cost) +
                                    static_cast<uint64_t>(held & 1) * t.run[c][p0].cost;
            const Bits distance = t.Distance(period);
            if (t.CopyCost(pixel * pixels, distance) < asRuns) {
                t.Copy(pixel * pixels, distance, put);
                held = 0;
                return;
            }
        }
        for (int k = 0; k < held; ++k)
            t.PutRun(c ^ (k & 1), k & 1 ? p1 : p0, put);
        held = 0;
    };
    auto run = [&](int n) __attribute__((always_inline)) {
        if (n == before2) {
            ++held;
        } else {
            if (held)
                release();
            t.PutRun(colour, n, put);
        }
        before2 = before1;
        before1 = n;
        colour ^= 1;
    };
    uint64_t left = static_cast<uint64_t>(row[0] >> 7);   // the pixel left of the word's first
    int start = 0;
    for (int at = 0; at < kStride; at += 8) {
        // Pixel x of the word at bit x: each byte's bits reversed.
        uint64_t word;
        std::memcpy(&word, row + at, 8);
        word = (word >> 4 & 0x0F0F0F0F0F0F0F0F) | (word & 0x0F0F0F0F0F0F0F0F) << 4;
        word = (word >> 2 & 0x3333333333333333) | (word & 0x3333333333333333) << 2;
        word = (word >> 1 & 0x5555555555555555) | (word & 0x5555555555555555) << 1;
        // A bit for each pixel that differs from the one on its left.
        uint64_t changes = word ^ (word << 1 | left);
        left = word >> 63;
        if (~changes == 0 && start == at * 8 - 1 && before1 == 1 && before2 == 1) {
            // A dotted line that goes on: 64 runs of one pixel, all held back.
            held += 64;
            start = at * 8 + 63;
            continue;
        }
        for (; changes; changes &= changes - 1) {
            const int x = at * 8 + std::countr_zero(changes);
            run(x - start);
            start = x;
        }
    }
    run(kRowPixels - start);
    if (held)
        release();
    return w.BitCount();
}

// Rows alike are found by it and then compared, so it need only spread them: each word times
// an odd number of its own, added, not one after another.
uint64_t Hash(const uint8_t* row)
{
    uint64_t h = 0;
    for (int at = 0; at < kStride; at += 8) {
        uint64_t word;
        std::memcpy(&word, row + at, 8);
        h += word * (0x9E3779B97F4A7C15 + 2 * static_cast<uint64_t>(at));
    }
    return h ^ h >> 32;
}

constexpr int kScreenRows = 200, kSlots = 512;   // a power of two, well above the rows

}  // namespace

PictureDeflater::PictureDeflater(int scale, const Rgb colours[2])
    : scale_(scale), colours_{colours[0], colours[1]}, code_(CodeFor(colours, scale)), planOf_(kScreenRows, -1),
      slots_(kSlots, -1)
{
}

PictureDeflater::~PictureDeflater() = default;

bool PictureDeflater::Makes(int scale, const Rgb colours[2]) const
{
    return scale == scale_ && colours[0] == colours_[0] && colours[1] == colours_[1];
}

void PictureDeflater::Start(const uint8_t* bits)
{
    bits_ = bits;
    std::fill(planOf_.begin(), planOf_.end(), -1);
    std::fill(slots_.begin(), slots_.end(), -1);
    plans_.clear();
    used_ = 0;   // the store keeps its room
}

int PictureDeflater::Planned(int y)
{
    if (planOf_[static_cast<size_t>(y)] >= 0)
        return planOf_[static_cast<size_t>(y)];
    const uint8_t* row = bits_ + static_cast<size_t>(y) * kStride;
    size_t slot = Hash(row) & (kSlots - 1);
    for (; slots_[slot] >= 0; slot = (slot + 1) & (kSlots - 1))
        if (std::memcmp(plans_[static_cast<size_t>(slots_[slot])].row, row, kStride) == 0)
            return planOf_[static_cast<size_t>(y)] = slots_[slot];
    Row r;
    r.row = row;
    r.at = used_;
    // Every put is at most 7 bytes: a literal pixel, or a copy piece, for each run and for every
    // 258 bytes of the row; and a word's room past the end.
    const size_t room = 7 * (2 * (kRowPixels + 1) + 3 * kRowPixels * static_cast<size_t>(scale_) / kMaxCopy + 2) + 16;
    if (size_ < used_ + room) {
        size_ = std::max(used_ + room, 2 * size_);
        std::unique_ptr<uint8_t[]> more(new uint8_t[size_]);
        std::copy(store_.get(), store_.get() + used_, more.get());
        store_ = std::move(more);
    }
    r.bitCount = PlanRow(*code_, row, store_.get() + used_);
    RowSums(*code_, row, &r.sum, &r.weighted);
    used_ += static_cast<size_t>((r.bitCount + 7) / 8);
    plans_.push_back(r);
    return planOf_[static_cast<size_t>(y)] = slots_[slot] = static_cast<int>(plans_.size()) - 1;
}

void PictureDeflater::Deflate(std::string* out, int first, int count)
{
    const Code& t = *code_;
    const uint64_t rowBytes = 3 * kRowPixels * static_cast<uint64_t>(scale_);
    const size_t start = out->size();
    out->resize(start + 2 + t.header.size() + static_cast<size_t>(count) * 64 + 64);
    uint8_t* base = reinterpret_cast<uint8_t*>(out->data()) + start;
    base[0] = 0x78;   // deflate, 32 KiB window
    base[1] = 0x01;   // no dictionary, the header's check bits
    BitWriter w(base + 2);
    // Room for `bits` more bits and the checksum.
    auto room = [&](uint64_t more) {
        const size_t need = start + 2 + w.ByteCount() + static_cast<size_t>(more / 8) + 24;
        if (need > out->size()) {
            out->resize(std::max(need, out->size() * 2));
            w.Rebase(reinterpret_cast<uint8_t*>(out->data()) + start + 2);
        }
    };
    room(t.headerBits);
    w.Append(t.header.data(), t.headerBits);

    int above = -1, y = -1, plan = -1;   // the plan of the terminal row above, and of screen row y
    // Adler-32's sums, reduced only when near the top of their words: a row adds far less.
    uint64_t a = 1, b = 0;
    for (int i = 0; i < count; ++i) {
        if ((first + i) / scale_ != y) {
            y = (first + i) / scale_;
            plan = Planned(y);
        }
        const Row& r = plans_[static_cast<size_t>(plan)];
        // A row like the one above (alike rows share a plan) may go as a copy of it.
        if (plan == above && t.rowCopyBits && t.rowCopyBits < r.bitCount) {
            room(t.rowCopyBits);
            w.Append(t.rowCopy.data(), t.rowCopyBits);
        } else {
            room(r.bitCount);
            w.Append(store_.get() + r.at, r.bitCount);
        }
        above = plan;
        b += rowBytes * a + r.weighted;
        a += r.sum;
        if (a >> 32)
            a %= kAdlerBase;
        if (b >> 62)
            b %= kAdlerBase;
    }
    a %= kAdlerBase;
    b %= kAdlerBase;
    w.Put(t.lit[256]);   // the block's end
    w.Align();
    const size_t end = start + 2 + w.ByteCount();
    const uint32_t adler = static_cast<uint32_t>(b << 16 | a);
    for (int k = 0; k < 4; ++k)
        (*out)[end + static_cast<size_t>(k)] = static_cast<char>(adler >> (24 - 8 * k) & 0xFF);
    out->resize(end + 4);
}
