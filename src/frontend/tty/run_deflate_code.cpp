#include "frontend/tty/run_deflate_code.h"

#include <algorithm>

namespace rundeflate {

namespace {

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

Code::Code(const Rgb c[2], int s) : colours{c[0], c[1]}, scale(s)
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

std::shared_ptr<const Code> CodeFor(const Rgb colours[2], int scale)
{
    // A terminal keeps its scale and colours for a long time: one code at a time is enough.
    thread_local std::shared_ptr<const Code> last;
    if (!last || last->scale != scale || !(last->colours[0] == colours[0]) || !(last->colours[1] == colours[1]))
        last = std::make_shared<const Code>(colours, scale);
    return last;
}

}  // namespace rundeflate
