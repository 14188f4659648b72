#include "frontend/tty/run_deflate.h"

#include <algorithm>

namespace {

constexpr uint32_t kAdlerBase = 65521;
constexpr int kMaxCopy = 258;

// Deflate's fixed Huffman codes are sent from their highest bit, the rest of the stream from the
// lowest: the codes are kept reversed.
constexpr uint32_t Reversed(uint32_t code, int length)
{
    uint32_t r = 0;
    for (int i = 0; i < length; ++i)
        r |= (code >> i & 1) << (length - 1 - i);
    return r;
}

struct Code {
    uint32_t bits = 0;   // the code reversed, then its extra bits
    int length = 0;
};

constexpr Code LiteralOrLength(int symbol)
{
    if (symbol < 144)
        return {Reversed(0x30 + symbol, 8), 8};
    if (symbol < 256)
        return {Reversed(0x190 + symbol - 144, 9), 9};
    if (symbol < 280)
        return {Reversed(symbol - 256, 7), 7};
    return {Reversed(0xC0 + symbol - 280, 8), 8};
}

// Every copy length, 3 to 258, as its symbol's code and the extra bits.
struct LengthCodes {
    Code code[kMaxCopy + 1];
    constexpr LengthCodes() : code()
    {
        int length = 3;
        for (int symbol = 257; symbol <= 285; ++symbol) {
            const int extra = symbol < 265 || symbol == 285 ? 0 : (symbol - 261) / 4;
            const int count = symbol == 285 ? 1 : 1 << extra;
            if (symbol == 285)
                length = 258;
            for (int k = 0; k < count && length <= kMaxCopy; ++k, ++length) {
                const Code c = LiteralOrLength(symbol);
                code[length] = {c.bits | static_cast<uint32_t>(k) << c.length, c.length + extra};
            }
        }
    }
};
constexpr LengthCodes kLengths;

struct Literals {
    Code code[257];
    constexpr Literals() : code()
    {
        for (int i = 0; i < 257; ++i)
            code[i] = LiteralOrLength(i);
    }
};
constexpr Literals kLiterals;

// A distance, 1 to 32768, as its five-bit code and the extra bits.
Code DistanceCode(int distance)
{
    for (int symbol = 0, base = 1; symbol < 30; ++symbol) {
        const int extra = symbol < 4 ? 0 : symbol / 2 - 1;
        if (distance < base + (1 << extra))
            return {Reversed(static_cast<uint32_t>(symbol), 5) | static_cast<uint32_t>(distance - base) << 5, 5 + extra};
        base += 1 << extra;
    }
    return {0, 0};
}

}  // namespace

RunDeflate::RunDeflate(std::string* out, int rowBytes) : out_(out), rowBytes_(rowBytes)
{
    out_->push_back(0x78);   // deflate, 32 KiB window
    out_->push_back(0x01);   // no dictionary, the header's check bits
    Put(1, 1);               // the last block
    Put(1, 2);               // with the fixed codes
}

void RunDeflate::Put(uint32_t bits, int count)
{
    acc_ |= static_cast<uint64_t>(bits) << bits_;
    bits_ += count;
    if (bits_ >= 32) {
        const char bytes[4] = {static_cast<char>(acc_), static_cast<char>(acc_ >> 8), static_cast<char>(acc_ >> 16),
                               static_cast<char>(acc_ >> 24)};
        out_->append(bytes, 4);
        acc_ >>= 32;
        bits_ -= 32;
    }
}

void RunDeflate::Copy(int length, int distance)
{
    const Code d = DistanceCode(distance);
    while (length > 0) {
        // Lengths here are whole pixels and 258 is one, so no piece is ever shorter than 3.
        const int piece = std::min(length, kMaxCopy);
        const Code& l = kLengths.code[piece];
        Put(l.bits, l.length);
        Put(d.bits, d.length);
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
        Put(kLiterals.code[v].bits, kLiterals.code[v].length);
    if (pixels > 1)
        Copy(3 * (pixels - 1), 3);
}

void RunDeflate::BeginRepeat()
{
    Copy(rowBytes_, rowBytes_);
    repeating_ = true;
}

void RunDeflate::EndRepeat() { repeating_ = false; }

void RunDeflate::Finish()
{
    Put(kLiterals.code[256].bits, kLiterals.code[256].length);
    for (; bits_ > 0; bits_ -= 8, acc_ >>= 8)
        out_->push_back(static_cast<char>(acc_ & 0xFF));
    const uint32_t adler = static_cast<uint32_t>(b_ % kAdlerBase) << 16 | static_cast<uint32_t>(a_ % kAdlerBase);
    for (int shift : {24, 16, 8, 0})
        out_->push_back(static_cast<char>(adler >> shift & 0xFF));
}
