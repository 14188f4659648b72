// A zlib stream of a 24-bit picture made of runs, written without searching: each run of one
// colour is one literal pixel and copies of it, each row that repeats the one above one copy of
// that row, in one block with codes made for the few symbols such a picture uses. The kitty
// images are such pictures; a general compressor spends most of a frame finding what is known
// here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/palette.h"

class RunDeflate {
public:
    // The longest row that can be repeated: deflate copies from at most 32 KiB back.
    static constexpr int kMaxRepeat = 32768;
    // Starts the stream in *out; rowBytes is three times the picture's width.
    RunDeflate(std::string* out, int rowBytes);
    // The next `pixels` pixels of the colour.
    void Run(Rgb colour, int pixels);
    // The row just written once more, at most kMaxRepeat bytes: its runs are then given again,
    // for the checksum only, up to EndRepeat.
    void BeginRepeat();
    void EndRepeat();
    // Ends the stream: the block's end and the checksum.
    void Finish();

    // A symbol of the block with the extra bits that follow it.
    struct Symbol {
        uint16_t symbol = 0;
        uint8_t extraBits = 0;
        uint16_t extra = 0;
    };

private:
    struct Token {
        Symbol literalOrLength, distance;   // distance.symbol 0xFF: a literal
    };
    // Bits to the stream, the lowest first; a whole word goes out at a time.
    void Put(uint32_t bits, int count)
    {
        acc_ |= static_cast<uint64_t>(bits) << bits_;
        bits_ += count;
        if (bits_ >= 32) {
            const char bytes[4] = {static_cast<char>(acc_), static_cast<char>(acc_ >> 8),
                                   static_cast<char>(acc_ >> 16), static_cast<char>(acc_ >> 24)};
            out_->append(bytes, 4);
            acc_ >>= 32;
            bits_ -= 32;
        }
    }
    void Literal(uint8_t byte);
    void Copy(int length, const Symbol& distance);
    void Checksum(Rgb colour, int pixels);

    std::string* out_;
    int rowBytes_;
    Symbol pixelBack_, rowBack_;   // the distances of a pixel and of a row
    std::vector<Token> tokens_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    uint64_t a_ = 1, b_ = 0;   // Adler-32, not yet reduced
    bool repeating_ = false;
};
