// The pictures the front ends make of the screen: the window's 32-bit texture against writing
// the texture's bytes, and the terminal's braille cells against one table lookup per cell.
#include <cstring>
#include <vector>

#include "frontend/tty/braille.h"
#include "machine/screen/framebuffer.h"
#include "support/ratio.h"
#if defined(ENVTUNE_BENCH_SDL)
#include "frontend/sdl/sdl_picture.h"
#endif

namespace {

using bench::Compare;
using bench::Keep;

constexpr int kScreenBytes = Framebuffer::kStride * Framebuffer::kHeight;

// An irregular picture, so that no table entry is favoured.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> bits(kScreenBytes);
    uint32_t seed = 12345;
    for (uint8_t& b : bits) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bits;
}

constexpr int kPitch = Framebuffer::kWidth * 4;

#if defined(ENVTUNE_BENCH_SDL)
void Texture(benchmark::State& state)
{
    std::vector<uint8_t> bits = Picture(), pixels(kPitch * Framebuffer::kHeight);
    PictureConverter converter(0xFF232A26u, 0xFFA7B396u);
    for (auto _ : state) {
        converter.Convert(bits.data(), pixels.data(), kPitch);
        Keep(pixels.data());
    }
}
#endif

void TextureBytes(benchmark::State& state)
{
    std::vector<uint8_t> pixels(kPitch * Framebuffer::kHeight);
    for (auto _ : state) {
        for (int y = 0; y < Framebuffer::kHeight; ++y)
            std::memset(&pixels[y * kPitch], 0xA7, kPitch);
        Keep(pixels.data());
    }
}

void BrailleRows(benchmark::State& state)
{
    std::vector<uint8_t> bits = Picture(), cells(kBrailleCols * kBrailleRows);
    for (auto _ : state) {
        for (int row = 0; row < kBrailleRows; ++row)
            BrailleRowDots(bits.data(), row, &cells[row * kBrailleCols]);
        Keep(cells.data());
    }
}

// One cell at a time, through the per-cell function.
void Braille(benchmark::State& state)
{
    std::vector<uint8_t> bits = Picture(), cells(kBrailleCols * kBrailleRows);
    for (auto _ : state) {
        for (int row = 0; row < kBrailleRows; ++row)
            for (int col = 0; col < kBrailleCols; ++col)
                cells[row * kBrailleCols + col] = BrailleDots(bits.data(), col, row);
        Keep(cells.data());
    }
}

// One lookup per cell, of a screen byte in a 256-entry table.
void BrailleLookup(benchmark::State& state)
{
    std::vector<uint8_t> bits = Picture(), cells(kBrailleCols * kBrailleRows);
    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i * 37);
    for (auto _ : state) {
        for (int row = 0; row < kBrailleRows; ++row)
            for (int col = 0; col < kBrailleCols; ++col)
                cells[row * kBrailleCols + col] = table[bits[row * 4 * Framebuffer::kStride + col / 4]];
        Keep(cells.data());
    }
}

const bool registered = [] {
#if defined(ENVTUNE_BENCH_SDL)
    Compare("window texture 640x200", Texture, "memset 200 rows x 2560 B", TextureBytes, 2.0);
#endif
    Compare("braille 320x50 cells, a row at a time", BrailleRows, "lookup 320x50 cells", BrailleLookup, 2.0);
    Compare("braille 320x50 cells, one call a cell", Braille, "lookup 320x50 cells", BrailleLookup, 2.0);
    return true;
}();

}  // namespace
