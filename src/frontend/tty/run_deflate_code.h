// The code the kitty images are written in, made once for a scale and two colours: Huffman
// codes for the few symbols such a picture uses, each run's bits, the block's header, and the
// bit writer that puts them together.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/palette.h"

namespace rundeflate {

static_assert(std::endian::native == std::endian::little, "the bit writer stores its word as it lies in memory");

constexpr uint32_t kAdlerBase = 65521;
constexpr int kMaxCopy = 258, kWindow = 32768, kRowPixels = 640, kStride = 80;

// Bits as they go into the stream, the first lowest; at most 56 in one.
struct Bits {
    uint64_t v = 0;
    int n = 0;
};
inline Bits operator+(Bits a, Bits b) { return {a.v | b.v << a.n, a.n + b.n}; }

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
        if (bits >= 64) {
            for (; bits >= 64; bits -= 64, from += 8) {
                uint64_t w;
                std::memcpy(&w, from, 8);
                acc_ |= w << n_;
                std::memcpy(at_, &acc_, 8);
                at_ += 8;
                acc_ = w >> 1 >> (63 - n_);   // the top n_ bits, none for n_ 0
            }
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

// The code of a scale and two colours, with the block's header that sends it.
struct Code {
    Code(const Rgb c[2], int s);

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
};

// The code for the scale and colours, the same one while they stay.
std::shared_ptr<const Code> CodeFor(const Rgb colours[2], int scale);

}  // namespace rundeflate
