// A zlib stream of a 24-bit picture made of runs, written without searching: each run of one
// colour is one literal pixel and copies of it, each row that repeats the one above one copy of
// that row. The kitty images are such pictures; a general compressor spends most of a frame
// finding what is known here.
#pragma once
#include <cstdint>
#include <string>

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

private:
    void Put(uint32_t bits, int count);
    void Copy(int length, int distance);
    void Checksum(Rgb colour, int pixels);

    std::string* out_;
    int rowBytes_;
    uint64_t acc_ = 0;
    int bits_ = 0;
    uint64_t a_ = 1, b_ = 0;   // Adler-32, not yet reduced
    bool repeating_ = false;
};
