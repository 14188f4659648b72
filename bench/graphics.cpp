// The framebuffer's whole-screen row operations against the C library on the same 16,000 bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "machine/framebuffer.h"

namespace {

constexpr size_t kScreenBytes = Framebuffer::kStride * Framebuffer::kHeight;

void BM_SolidBox(benchmark::State& state)
{
    Framebuffer fb;
    fb.SetMode(0x06);
    for (auto _ : state) {
        fb.Move(0, 0);
        fb.Box(1, 639, 199);
        benchmark::DoNotOptimize(fb.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SolidBox);

void BM_Memset(benchmark::State& state)
{
    std::vector<uint8_t> bits(kScreenBytes);
    for (auto _ : state) {
        std::memset(bits.data(), 0xFF, kScreenBytes);
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memset);

void BM_ScrollOneRow(benchmark::State& state)
{
    Framebuffer fb;
    fb.SetMode(0x06);
    for (auto _ : state) {
        fb.Move(0, 0);
        fb.Scroll(2, 1, 0, 639, 199);
        benchmark::DoNotOptimize(fb.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollOneRow);

void BM_Memmove(benchmark::State& state)
{
    std::vector<uint8_t> bits(kScreenBytes + Framebuffer::kStride);
    for (auto _ : state) {
        std::memmove(bits.data(), bits.data() + Framebuffer::kStride, kScreenBytes);
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memmove);

void BM_SaveAndRestore(benchmark::State& state)
{
    Framebuffer fb;
    fb.SetMode(0x06);
    std::vector<uint8_t> image(8 + kScreenBytes);
    for (auto _ : state) {
        fb.SaveImage(0, 0, 639, 199, image.data());
        fb.PutImage(0, 0, 0, image.data());
        benchmark::DoNotOptimize(fb.Bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SaveAndRestore);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(kScreenBytes), to(kScreenBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kScreenBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

}  // namespace
