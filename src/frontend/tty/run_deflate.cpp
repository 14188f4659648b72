#include "frontend/tty/run_deflate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the bit writer stores its word as it lies in memory");

namespace {

constexpr uint32_t kAdlerBase = 65521;
constexpr int kMaxCopy = 258, kWindow = 32768, kRowPixels = 640, kStride = 80;

// Bits as they go into the stream, the first lowest; at most 56 in one.
struct Bits {
    uint64_t v = 0;
    int n = 0;
};
Bits operator+(Bits a, Bits b) { return {a.v | b.v << a.n, a.n + b.n}; }

// Bits to a buffer a word at a time: the buffer needs 8 bytes of room past the last one used.
class BitWriter {
public:
    explicit BitWriter(uint8_t* base) : base_(base), at_(base) {}
    void Rebase(uint8_t* base)
    {
        at_ = base + (at_ - base_);
        base_ = base;
    }
    void Put(Bits b)
    {
        acc_ |= b.v << n_;
        n_ += b.n;
        std::memcpy(at_, &acc_, 8);
        at_ += n_ >> 3;
        acc_ >>= n_ & ~7;
        n_ &= 7;
    }
    // The bits another writer wrote from `from`, a word at a time shifted into place.
    void Append(const uint8_t* from, uint64_t bits)
    {
        for (; bits >= 64; bits -= 64, from += 8) {
            uint64_t w;
            std::memcpy(&w, from, 8);
            acc_ |= w << n_;
            std::memcpy(at_, &acc_, 8);
            at_ += 8;
            acc_ = n_ ? w >> (64 - n_) : 0;
            std::memcpy(at_, &acc_, 8);   // the bits left are in the buffer too, as after a put
        }
        if (bits >= 56) {
            uint64_t w;
            std::memcpy(&w, from, 8);
            Put({w & ((uint64_t{1} << 56) - 1), 56});
            bits -= 56;
            from += 7;
        }
        if (bits) {
            uint64_t w;
            std::memcpy(&w, from, 8);
            Put({w & ((uint64_t{1} << bits) - 1), static_cast<int>(bits)});
        }
    }
    uint64_t BitCount() const { return static_cast<uint64_t>(at_ - base_) * 8 + static_cast<uint64_t>(n_); }
    size_t ByteCount() const { return static_cast<size_t>(at_ - base_) + (n_ > 0); }
    // To the next whole byte.
    void Align()
    {
        at_ += n_ > 0;
        acc_ = 0;
        n_ = 0;
    }

private:
    uint8_t* base_;
    uint8_t* at_;
    uint64_t acc_ = 0;
    int n_ = 0;
};

// Deflate's symbols: a length or distance is a symbol and extra bits above the symbol's base.
struct SymbolOf {
    uint16_t symbol;
    uint8_t extraBits;
    uint16_t extra;
};
SymbolOf LengthSymbol(int length)
{
    if (length == kMaxCopy)
        return {285, 0, 0};
    for (int symbol = 257, base = 3; symbol < 285; ++symbol) {
        const int extra = symbol < 265 ? 0 : (symbol - 261) / 4;
        if (length < base + (1 << extra))
            return {static_cast<uint16_t>(symbol), static_cast<uint8_t>(extra), static_cast<uint16_t>(length - base)};
        base += 1 << extra;
    }
    return {};
}
SymbolOf DistanceSymbol(int distance)
{
    for (int symbol = 0, base = 1; symbol < 30; ++symbol) {
        const int extra = symbol < 4 ? 0 : symbol / 2 - 1;
        if (distance < base + (1 << extra))
            return {static_cast<uint16_t>(symbol), static_cast<uint8_t>(extra), static_cast<uint16_t>(distance - base)};
        base += 1 << extra;
    }
    return {};
}

// Huffman code lengths for the counts, none longer than maxLength: the usual merging of the two
// rarest, with the counts halved (none below one) until the longest fits.
std::vector<int> CodeLengths(std::vector<uint32_t> counts, int maxLength)
{
    const size_t n = counts.size();
    std::vector<int> lengths(n, 0);
    for (;;) {
        struct Node {
            uint64_t count;
            int left, right;   // left -1: a leaf of symbol `right`
        };
        std::vector<Node> nodes;
        std::vector<int> heap;   // indices into nodes, the rarest first
        auto rarer = [&](int x, int y) { return nodes[x].count > nodes[y].count; };
        for (size_t i = 0; i < n; ++i)
            if (counts[i]) {
                nodes.push_back({counts[i], -1, static_cast<int>(i)});
                heap.push_back(static_cast<int>(nodes.size()) - 1);
                std::push_heap(heap.begin(), heap.end(), rarer);
            }
        while (heap.size() > 1) {
            std::pop_heap(heap.begin(), heap.end(), rarer);
            const int x = heap.back();
            heap.pop_back();
            std::pop_heap(heap.begin(), heap.end(), rarer);
            const int y = heap.back();
            heap.pop_back();
            nodes.push_back({nodes[x].count + nodes[y].count, x, y});
            heap.push_back(static_cast<int>(nodes.size()) - 1);
            std::push_heap(heap.begin(), heap.end(), rarer);
        }
        std::vector<int> depth(nodes.size(), 0);
        int longest = 0;
        for (int k = static_cast<int>(nodes.size()) - 1; k >= 0; --k)
            if (nodes[k].left >= 0) {
                depth[nodes[k].left] = depth[nodes[k].right] = depth[k] + 1;
            } else {
                lengths[nodes[k].right] = std::max(1, depth[k]);
                longest = std::max(longest, lengths[nodes[k].right]);
            }
        if (longest <= maxLength)
            return lengths;
        for (uint32_t& c : counts)
            if (c)
                c = std::max<uint32_t>(1, c / 2);
    }
}

// The canonical codes of the lengths, reversed for sending: deflate sends a code from its
// highest bit, all else from the lowest.
std::vector<Bits> Codes(const std::vector<int>& lengths)
{
    int count[16] = {}, next[16] = {};
    for (int l : lengths)
        ++count[l];
    count[0] = 0;
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<Bits> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i)
        if (const int l = lengths[i]) {
            const uint32_t code = static_cast<uint32_t>(next[l]++);
            uint64_t r = 0;
            for (int k = 0; k < l; ++k)
                r |= uint64_t{code >> k & 1} << (l - 1 - k);
            codes[i] = {r, l};
        }
    return codes;
}

// The expected use of each symbol in a screen at `scale`: the literal colours, copies of a
// pixel's three bytes for runs (most of them one to three screen pixels), copies of a pattern
// of two runs, and copies of a row. Every length and distance keeps a code, so that any
// picture can be written.
void ExpectedCounts(const Rgb colours[2], int scale, std::vector<uint32_t>* lit, std::vector<uint32_t>* dist)
{
    lit->assign(286, 0);
    dist->assign(30, 1);
    for (int k = 257; k < 286; ++k)
        (*lit)[k] = 1;
    (*lit)[256] = 1;
    for (int c = 0; c < 2; ++c)
        for (uint8_t v : {colours[c].r, colours[c].g, colours[c].b})
            (*lit)[v] += 4000;
    auto copies = [&](int length, int distance, uint32_t weight) {
        for (; length > 0; length -= kMaxCopy) {
            (*lit)[LengthSymbol(std::min(length, kMaxCopy)).symbol] += weight;
            (*dist)[DistanceSymbol(distance).symbol] += weight;
        }
    };
    const int pixel = 3 * scale;
    for (int n = 1; n <= kRowPixels; ++n) {
        const uint32_t weight = n == 1 ? 3000 : n == 2 ? 1000 : n == 3 ? 2000 : 40000 / (n * n) + 4;
        if (pixel * n > 3)
            copies(pixel * n - 3, 3, weight);
    }
    for (int runs = 2; runs <= 64; ++runs)
        for (int period = 2; period <= 8; ++period)
            copies(pixel * runs * period / 2, pixel * period, 4000 / (runs * period * period));
    if (kRowPixels * pixel <= kWindow)
        copies(kRowPixels * pixel, kRowPixels * pixel, 600);
}

}  // namespace

// The code of a scale and two colours, with the block's header that sends it.
struct DeflateCode {
    Rgb colours[2];
    int scale = 0;
    Bits lit[286], dist[30];
    Bits triple[2];                  // a colour's pixel as three literals
    Bits length[kMaxCopy + 1];       // a copy's length symbol and extra bits
    Bits pixelBack;                  // the distance of a pixel
    std::vector<uint8_t> header;     // the block's header, in bits
    uint64_t headerBits = 0;
    std::vector<uint8_t> rowCopy;    // a terminal row once more, in bits; none if too long
    uint64_t rowCopyBits = 0;
    uint8_t distanceSymbol[512];     // of distances to 256, then of every 128 above
    int distanceBase[30], distanceExtra[30];
    // A run of n screen pixels of a colour: its bits where they fit in one put (else none) and
    // how many they are.
    struct Run {
        uint64_t v = 0;   // the bits, `n` of them (0: more than one put takes)
        uint32_t n = 0, cost = 0;
    };
    Run run[2][kRowPixels + 1];
    // For each byte of a screen row, the sum of its terminal bytes, and what its weights in
    // Adler-32's second sum take off from the row's length times that sum, apart from the
    // byte's place in the row.
    uint64_t byteSum[256], byteLess[256];

    Bits Distance(int d) const
    {
        const int symbol = distanceSymbol[d <= 256 ? d - 1 : 256 + ((d - 1) >> 7)];
        return dist[symbol] + Bits{static_cast<uint64_t>(d - distanceBase[symbol]), distanceExtra[symbol]};
    }
    // A copy of `bytes` bytes, a multiple of three so that every piece is at least three.
    template <class Put>
    void Copy(int bytes, Bits distance, Put put) const
    {
        for (; bytes > kMaxCopy; bytes -= kMaxCopy)
            put(length[kMaxCopy] + distance);
        if (bytes >= 3)
            put(length[bytes] + distance);
    }
    uint64_t CopyCost(int bytes, Bits distance) const
    {
        const uint64_t whole = static_cast<uint64_t>(bytes / kMaxCopy);
        const int rest = bytes % kMaxCopy;
        return whole * static_cast<uint64_t>(length[kMaxCopy].n + distance.n) +
               (rest ? static_cast<uint64_t>(length[rest].n + distance.n) : 0);
    }

    template <class Put>
    void PutRun(int colour, int n, Put put) const
    {
        const Run& r = run[colour][n];
        if (r.n) {
            put(Bits{r.v, static_cast<int>(r.n)});
        } else {
            put(triple[colour]);
            Copy(3 * scale * n - 3, pixelBack, put);
        }
    }

    DeflateCode(const Rgb c[2], int s);
};

DeflateCode::DeflateCode(const Rgb c[2], int s) : colours{c[0], c[1]}, scale(s)
{
    std::vector<uint32_t> litCounts, distCounts;
    ExpectedCounts(colours, scale, &litCounts, &distCounts);
    const std::vector<int> litLengths = CodeLengths(litCounts, 15), distLengths = CodeLengths(distCounts, 15);
    const std::vector<Bits> litCodes = Codes(litLengths), distCodes = Codes(distLengths);
    std::copy(litCodes.begin(), litCodes.end(), lit);
    std::copy(distCodes.begin(), distCodes.end(), dist);
    for (int k = 0; k < 2; ++k)
        triple[k] = lit[colours[k].r] + lit[colours[k].g] + lit[colours[k].b];
    for (int n = 3; n <= kMaxCopy; ++n) {
        const SymbolOf l = LengthSymbol(n);
        length[n] = lit[l.symbol] + Bits{l.extra, l.extraBits};
    }
    for (int symbol = 0, base = 1; symbol < 30; ++symbol) {
        distanceBase[symbol] = base;
        distanceExtra[symbol] = symbol < 4 ? 0 : symbol / 2 - 1;
        base += 1 << distanceExtra[symbol];
    }
    for (int k = 0; k < 512; ++k)
        distanceSymbol[k] = static_cast<uint8_t>(DistanceSymbol(k < 256 ? k + 1 : ((k - 256) << 7) + 1).symbol);
    pixelBack = Distance(3);
    for (int k = 0; k < 2; ++k)
        for (int n = 1; n <= kRowPixels; ++n) {
            Run& r = run[k][n];
            r.cost = static_cast<uint32_t>(triple[k].n + CopyCost(3 * scale * n - 3, pixelBack));
            if (r.cost <= 56) {
                Bits bits = triple[k];
                Copy(3 * scale * n - 3, pixelBack, [&bits](Bits b) { bits = bits + b; });
                r.v = bits.v;
                r.n = static_cast<uint32_t>(bits.n);
            }
        }
    // A screen pixel of colour c at x is the bytes v[j % 3] at 3 * scale * x + j: their sum is
    // P = scale * (r + g + b) and they add (L - 3 * scale * x) * P - Q to the second sum, Q the
    // sum of j * v[j % 3]. Over a byte's eight pixels, x = 8i + j: (L - 24 * scale * i) * the
    // byte's sum, less 3 * scale * the sum of j * P and the sum of Q.
    const uint64_t k3 = 3 * static_cast<uint64_t>(scale);
    uint64_t sumOf[2], lessOf[2];
    for (int k = 0; k < 2; ++k) {
        const uint64_t v[3] = {colours[k].r, colours[k].g, colours[k].b};
        sumOf[k] = k3 / 3 * (v[0] + v[1] + v[2]);
        lessOf[k] = 0;
        for (uint64_t j = 0; j < k3; ++j)
            lessOf[k] += j * v[j % 3];
    }
    for (int byte = 0; byte < 256; ++byte) {
        byteSum[byte] = byteLess[byte] = 0;
        for (int j = 0; j < 8; ++j) {
            const int c = byte >> (7 - j) & 1;
            byteSum[byte] += sumOf[c];
            byteLess[byte] += k3 * static_cast<uint64_t>(j) * sumOf[c] + lessOf[c];
        }
    }

    // The header: the two codes' lengths, themselves sent with a code of their own (zero runs
    // as its symbols 17 and 18).
    std::vector<int> all(litLengths.begin(), litLengths.end());
    all.insert(all.end(), distLengths.begin(), distLengths.end());
    std::vector<SymbolOf> lengthSymbols;
    for (size_t i = 0; i < all.size();) {
        size_t run = 1;
        while (i + run < all.size() && all[i + run] == all[i])
            ++run;
        if (all[i] == 0 && run >= 11) {
            run = std::min<size_t>(run, 138);
            lengthSymbols.push_back({18, 7, static_cast<uint16_t>(run - 11)});
        } else if (all[i] == 0 && run >= 3) {
            run = std::min<size_t>(run, 10);
            lengthSymbols.push_back({17, 3, static_cast<uint16_t>(run - 3)});
        } else {
            run = 1;
            lengthSymbols.push_back({static_cast<uint16_t>(all[i]), 0, 0});
        }
        i += run;
    }
    std::vector<uint32_t> clCounts(19, 0);
    for (const SymbolOf& ls : lengthSymbols)
        ++clCounts[ls.symbol];
    const std::vector<int> clLengths = CodeLengths(clCounts, 7);
    const std::vector<Bits> clCodes = Codes(clLengths);
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nCl = 19;
    while (nCl > 4 && clLengths[kOrder[nCl - 1]] == 0)
        --nCl;
    header.assign(8 * (lengthSymbols.size() + 19) + 16, 0);
    BitWriter w(header.data());
    w.Put({1, 1});   // the last block
    w.Put({2, 2});   // with codes of its own
    w.Put({286 - 257, 5});
    w.Put({30 - 1, 5});
    w.Put({static_cast<uint64_t>(nCl - 4), 4});
    for (int k = 0; k < nCl; ++k)
        w.Put({static_cast<uint64_t>(clLengths[kOrder[k]]), 3});
    for (const SymbolOf& ls : lengthSymbols)
        w.Put(clCodes[ls.symbol] + Bits{ls.extra, ls.extraBits});
    headerBits = w.BitCount();

    const int rowBytes = 3 * kRowPixels * scale;
    if (rowBytes <= kWindow) {
        rowCopy.assign(8 * (rowBytes / kMaxCopy + 2) + 16, 0);
        BitWriter r(rowCopy.data());
        Copy(rowBytes, Distance(rowBytes), [&](Bits b) { r.Put(b); });
        rowCopyBits = r.BitCount();
    }
}

namespace {

std::shared_ptr<const DeflateCode> CodeFor(const Rgb colours[2], int scale)
{
    // A terminal keeps its scale and colours for a long time: one code at a time is enough.
    thread_local std::shared_ptr<const DeflateCode> last;
    if (!last || last->scale != scale || !(last->colours[0] == colours[0]) || !(last->colours[1] == colours[1]))
        last = std::make_shared<const DeflateCode>(colours, scale);
    return last;
}

// Adler-32's two sums over a screen row's terminal bytes alone: far from 2^64, so not reduced.
void RowSums(const DeflateCode& t, const uint8_t* row, uint64_t* sum, uint64_t* weighted)
{
    uint64_t all = 0, placed = 0, less = 0;
    for (int i = 0; i < kStride; ++i) {
        all += t.byteSum[row[i]];
        placed += static_cast<uint64_t>(i) * t.byteSum[row[i]];
        less += t.byteLess[row[i]];
    }
    const uint64_t s = static_cast<uint64_t>(t.scale);
    *sum = all;
    *weighted = 3 * kRowPixels * s * all - 24 * s * placed - less;
}

// A screen row's bits, from `to`, as runs and copies of patterns, found as the colour changes
// along it: runs that repeat the two before them alternate two lengths, so they are held back
// as a count and written at their end as one copy of that pattern, or as runs where that is
// shorter. Returns how many bits.
uint64_t PlanRow(const DeflateCode& t, const uint8_t* row, uint8_t* to)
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
        for (uint64_t changes = word ^ (word << 1 | left); changes; changes &= changes - 1) {
            const int x = at * 8 + std::countr_zero(changes);
            run(x - start);
            start = x;
        }
        left = word >> 63;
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
    const DeflateCode& t = *code_;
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
