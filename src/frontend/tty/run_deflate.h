// A zlib stream of 24-bit pixels made from the two-colour screen at a whole scale, written
// straight from its 1-bit rows without a compressor's search or the pixels themselves: a run
// of one colour is one literal pixel and a copy of it, a row pattern that repeats with the
// period of its last two runs (dotted lines, shadows) one copy, a terminal row that repeats the
// one above a copy of that row, whichever is shorter; all with one code made for such pictures,
// so that nothing is counted first. The kitty images are such pictures.
#pragma once
#include <cstdint>
#include <string>

#include "frontend/palette.h"

// Appends the zlib stream of the terminal rows [first, first + count) of the picture whose
// 80-byte screen rows are `bits` (1 is ink), each screen pixel `scale` terminal pixels wide
// and tall: an image of 640 * scale by `count` pixels, glass colours[0] and ink colours[1].
void DeflatePicture(std::string* out, const uint8_t* bits, int first, int count, int scale, const Rgb colours[2]);
