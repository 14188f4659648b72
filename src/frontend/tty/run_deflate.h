// zlib streams of 24-bit pixels made from the two-colour screen at a whole scale, written
// straight from its 1-bit rows without a compressor's search or the pixels themselves: a run
// of one colour is one literal pixel and a copy of it, a row pattern that repeats with the
// period of its last two runs (dotted lines, shadows) one copy, a terminal row that repeats the
// one above a copy of that row, whichever is shorter; all with one code made for such pictures,
// so that nothing is counted first. The kitty images are such pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/palette.h"

namespace rundeflate {
struct Code;
}

// The streams of parts of pictures whose 80-byte screen rows are `bits` (1 is ink), each
// screen pixel `scale` terminal pixels wide and tall, glass colours[0] and ink colours[1]: each
// screen row of a picture is written out once for all its parts and all the rows like it.
class PictureDeflater {
public:
    PictureDeflater(int scale, const Rgb colours[2]);
    ~PictureDeflater();
    bool Makes(int scale, const Rgb colours[2]) const;
    // The next picture, read from `bits` until the next.
    void Start(const uint8_t* bits);
    // Appends the stream of the picture's terminal rows [first, first + count): an image of
    // 640 * scale by `count` pixels.
    void Deflate(std::string* out, int first, int count);

private:
    struct Row {
        const uint8_t* row = nullptr;
        size_t at = 0;                    // its bits in store_
        uint64_t bitCount = 0;
        uint64_t sum = 0, weighted = 0;   // Adler-32's: its bytes, each times its place from the end
    };
    // The plan of screen row y, made when first asked for.
    int Planned(int y);

    const uint8_t* bits_ = nullptr;
    int scale_;
    Rgb colours_[2];
    std::shared_ptr<const rundeflate::Code> code_;
    std::vector<int> planOf_;   // each screen row's plan, -1 before it is made
    std::vector<int> slots_;    // plans by their rows' hash, -1 for none
    std::vector<Row> plans_;
    std::unique_ptr<uint8_t[]> store_;   // the plans' bits, kept from picture to picture for its room
    size_t used_ = 0, size_ = 0;
};
