#include "frontend/tty/run_deflate.h"

#include <algorithm>

namespace {

constexpr uint32_t kAdlerBase = 65521;
constexpr int kMaxCopy = 258;

// Deflate sends Huffman codes from their highest bit, the rest of the stream from the lowest.
uint32_t Reversed(uint32_t code, int length)
{
    uint32_t r = 0;
    for (int i = 0; i < length; ++i)
        r |= (code >> i & 1) << (length - 1 - i);
    return r;
}

using Symbol = RunDeflate::Symbol;

// Every copy length, 3 to 258, as its symbol and extra bits.
struct LengthSymbols {
    Symbol of[kMaxCopy + 1];
    constexpr LengthSymbols() : of()
    {
        int length = 3;
        for (int symbol = 257; symbol < 285; ++symbol) {
            const int extra = symbol < 265 ? 0 : (symbol - 261) / 4;
            for (int k = 0; k < 1 << extra && length < kMaxCopy; ++k, ++length)
                of[length] = {static_cast<uint16_t>(symbol), static_cast<uint8_t>(extra), static_cast<uint16_t>(k)};
        }
        of[kMaxCopy] = {285, 0, 0};
    }
};
constexpr LengthSymbols kLengths;

Symbol DistanceSymbol(int distance)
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
            int left, right;   // -1: a leaf
        };
        std::vector<Node> nodes;
        std::vector<int> heap;   // indices into nodes, the rarest first
        auto rarer = [&](int x, int y) { return nodes[x].count > nodes[y].count; };
        std::vector<int> leafOf(n, -1);
        for (size_t i = 0; i < n; ++i)
            if (counts[i]) {
                leafOf[i] = static_cast<int>(nodes.size());
                nodes.push_back({counts[i], -1, static_cast<int>(i)});
                heap.push_back(leafOf[i]);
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
        // Depths from the root down.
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

// The canonical codes of the lengths, reversed for sending.
std::vector<uint32_t> Codes(const std::vector<int>& lengths)
{
    int count[16] = {}, next[16] = {};
    for (int l : lengths)
        ++count[l];
    count[0] = 0;
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i])
            codes[i] = Reversed(static_cast<uint32_t>(next[lengths[i]]++), lengths[i]);
    return codes;
}

}  // namespace

RunDeflate::RunDeflate(std::string* out, int rowBytes)
    : out_(out), rowBytes_(rowBytes), pixelBack_(DistanceSymbol(3)), rowBack_(DistanceSymbol(rowBytes))
{
    tokens_.reserve(4096);
    out_->push_back(0x78);   // deflate, 32 KiB window
    out_->push_back(0x01);   // no dictionary, the header's check bits
}

void RunDeflate::Literal(uint8_t byte) { tokens_.push_back({{byte, 0, 0}, {0xFF, 0, 0}}); }

void RunDeflate::Copy(int length, const Symbol& distance)
{
    while (length > 0) {
        // Lengths here are whole pixels and 258 is one, so no piece is ever shorter than 3.
        const int piece = std::min(length, kMaxCopy);
        tokens_.push_back({kLengths.of[piece], distance});
        length -= piece;
    }
}

// Adler-32 over `pixels` times the colour's three bytes, in a few steps; the sums are kept
// below 2^32 and 2^60 and reduced only then (a run adds less than 2^49 to either).
void RunDeflate::Checksum(Rgb c, int pixels)
{
    const uint64_t n = static_cast<uint64_t>(pixels), sum = c.r + c.g + c.b, weighted = 3u * c.r + 2u * c.g + c.b;
    b_ += 3 * n * a_ + n * weighted + n * (n - 1) / 2 * 3 * sum;
    a_ += n * sum;
    if (a_ >> 32)
        a_ %= kAdlerBase;
    if (b_ >> 60)
        b_ %= kAdlerBase;
}

void RunDeflate::Run(Rgb c, int pixels)
{
    if (pixels <= 0)
        return;
    Checksum(c, pixels);
    if (repeating_)
        return;
    for (uint8_t v : {c.r, c.g, c.b})
        Literal(v);
    if (pixels > 1)
        Copy(3 * (pixels - 1), pixelBack_);
}

void RunDeflate::BeginRepeat()
{
    Copy(rowBytes_, rowBack_);
    repeating_ = true;
}

void RunDeflate::EndRepeat() { repeating_ = false; }

// One block with codes of its own: the lengths of the two codes, themselves sent with a third
// code (zero runs as its symbols 17 and 18), then the symbols.
void RunDeflate::Finish()
{
    std::vector<uint32_t> litCounts(286, 0), distCounts(30, 0);
    for (const Token& t : tokens_) {
        ++litCounts[t.literalOrLength.symbol];
        if (t.distance.symbol != 0xFF)
            ++distCounts[t.distance.symbol];
    }
    litCounts[256] = 1;   // the block's end
    // Two distance codes at least, so that the code is complete.
    for (int k = 0, used = static_cast<int>(std::count_if(distCounts.begin(), distCounts.end(), [](uint32_t c) { return c; }));
         used < 2; ++k)
        if (!distCounts[k])
            distCounts[k] = 1, ++used;
    const std::vector<int> litLengths = CodeLengths(litCounts, 15), distLengths = CodeLengths(distCounts, 15);
    int nLit = 286, nDist = 30;
    while (nLit > 257 && litLengths[nLit - 1] == 0)
        --nLit;
    while (nDist > 1 && distLengths[nDist - 1] == 0)
        --nDist;
    std::vector<int> all(litLengths.begin(), litLengths.begin() + nLit);
    all.insert(all.end(), distLengths.begin(), distLengths.begin() + nDist);
    std::vector<Symbol> lengthSymbols;
    for (size_t i = 0; i < all.size();) {
        size_t run = 1;
        while (i + run < all.size() && all[i + run] == all[i])
            ++run;
        if (all[i] == 0 && run >= 11) {
            run = std::min<size_t>(run, 138);
            lengthSymbols.push_back({18, 7, static_cast<uint16_t>(run - 11)});
        } else if (all[i] == 0 && run >= 3) {
            lengthSymbols.push_back({17, 3, static_cast<uint16_t>(run - 3)});
        } else {
            run = 1;
            lengthSymbols.push_back({static_cast<uint16_t>(all[i]), 0, 0});
        }
        i += run;
    }
    std::vector<uint32_t> clCounts(19, 0);
    for (const Symbol& s : lengthSymbols)
        ++clCounts[s.symbol];
    for (int k = 0, used = static_cast<int>(std::count_if(clCounts.begin(), clCounts.end(), [](uint32_t c) { return c; }));
         used < 2; ++k)
        if (!clCounts[k])
            clCounts[k] = 1, ++used;
    const std::vector<int> clLengths = CodeLengths(clCounts, 7);
    static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    int nCl = 19;
    while (nCl > 4 && clLengths[kOrder[nCl - 1]] == 0)
        --nCl;

    Put(1, 1);   // the last block
    Put(2, 2);   // with codes of its own
    Put(static_cast<uint32_t>(nLit - 257), 5);
    Put(static_cast<uint32_t>(nDist - 1), 5);
    Put(static_cast<uint32_t>(nCl - 4), 4);
    for (int k = 0; k < nCl; ++k)
        Put(static_cast<uint32_t>(clLengths[kOrder[k]]), 3);
    const std::vector<uint32_t> clCodes = Codes(clLengths);
    for (const Symbol& s : lengthSymbols) {
        Put(clCodes[s.symbol], clLengths[s.symbol]);
        Put(s.extra, s.extraBits);
    }
    const std::vector<uint32_t> litCodes = Codes(litLengths), distCodes = Codes(distLengths);
    for (const Token& t : tokens_) {
        // A code and its extra bits in one go: at most 15 and 13 bits.
        const Symbol& l = t.literalOrLength;
        Put(litCodes[l.symbol] | static_cast<uint32_t>(l.extra) << litLengths[l.symbol], litLengths[l.symbol] + l.extraBits);
        if (const Symbol& d = t.distance; d.symbol != 0xFF)
            Put(distCodes[d.symbol] | static_cast<uint32_t>(d.extra) << distLengths[d.symbol],
                distLengths[d.symbol] + d.extraBits);
    }
    Put(litCodes[256], litLengths[256]);
    for (; bits_ > 0; bits_ -= 8, acc_ >>= 8)
        out_->push_back(static_cast<char>(acc_ & 0xFF));
    const uint32_t adler = static_cast<uint32_t>(b_ % kAdlerBase) << 16 | static_cast<uint32_t>(a_ % kAdlerBase);
    for (int shift : {24, 16, 8, 0})
        out_->push_back(static_cast<char>(adler >> shift & 0xFF));
}
