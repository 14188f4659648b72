// The machine's limit for the bytes a primitive touches: each row's bytes taken in the widest
// lanes the unit has, a masked lane for the rest where the unit masks bytes (AVX-512), else the
// last lane overlapping the one before it. No clipping, no write rules, no patterns.
#include "support/wide.h"

#include "machine/screen/framebuffer_lanes.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#endif

namespace bench::wide {
namespace {

using fblanes::Broadcast;
using fblanes::Lanes;
using fblanes::Load;
using fblanes::Store;

// n bytes of a row in lanes of kWide, the last lane ending at n; narrower lanes below kWide.
template <int kWide, bool kOr>
[[gnu::always_inline]] inline void Row(uint8_t* dst, const uint8_t* src, int n, uint64_t word)
{
    // A row too short for one lane is handed down at half the width: 20 bytes asked of Row<32> are
    // done by Row<16>, and 5 bytes fall through 16 and 8 to the byte loop.
    if constexpr (kWide >= 16) {
        using W = Lanes<kWide>;
        if (n < kWide)
            return Row<kWide / 2, kOr>(dst, src, n, word);
        W v = Broadcast<W>(word);
        // Loaded before the loop stores anything, because the lane ending at n may overlap the
        // loop's last one. With kWide 32 and n 90 the loop writes at 0 and 32, then this lane
        // covers 58 to 89, so bytes 58 to 63 are written twice with the same values.
        W last = kOr ? Load<W>(dst + n - kWide) | v : Load<W>(src + n - kWide);
        for (int i = 0; i + kWide < n; i += kWide)
            Store(dst + i, kOr ? Load<W>(dst + i) | v : Load<W>(src + i));
        Store(dst + n - kWide, last);
    } else if (kWide == 8 && n >= 8) {
        // Reached only with 8 to 15 bytes, since wider rows stay in the 16-byte branch. For n = 13
        // the loop stores bytes 0 to 7 and this word covers 5 to 12.
        uint64_t last = kOr ? Load<uint64_t>(dst + n - 8) | word : Load<uint64_t>(src + n - 8);
        for (int i = 0; i + 8 < n; i += 8)
            Store(dst + i, kOr ? Load<uint64_t>(dst + i) | word : Load<uint64_t>(src + i));
        Store(dst + n - 8, last);
    } else {
        // Fewer than 8 bytes are left here; an n of zero writes nothing.
        for (int i = 0; i < n; ++i)
            dst[i] = kOr ? static_cast<uint8_t>(dst[i] | word) : src[i];
    }
}

// Forced inline, as Row is, so that the lanes are compiled under the target attribute of the
// calling function.
template <int kWide, bool kOr>
[[gnu::always_inline]] inline void Rows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                        int n, uint8_t v)
{
    uint64_t word = v * fblanes::kEachByte;
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
        Row<kWide, kOr>(dst, src, n, word);
}

// An OR reads only dst, so the source passed here merely fills the parameter and its stride can be
// 0.
void OrPlain(uint8_t* dst, int stride, int rows, int n, uint8_t v) { Rows<16, true>(dst, stride, dst, 0, rows, n, v); }
void CopyPlain(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n)
{
    Rows<16, false>(dst, dstStride, src, srcStride, rows, n, 0);
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void OrAvx2(uint8_t* dst, int stride, int rows, int n, uint8_t v)
{
    Rows<32, true>(dst, stride, dst, 0, rows, n, v);
}
[[gnu::target("avx2")]] void CopyAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n)
{
    Rows<32, false>(dst, dstStride, src, srcStride, rows, n, 0);
}

// Whole 64-byte lanes, then one masked load and store for what is left of the row.
[[gnu::target("avx512f,avx512bw")]] void OrAvx512(uint8_t* dst, int stride, int rows, int n, uint8_t v)
{
    const __m512i fill = _mm512_set1_epi8(static_cast<char>(v));
    const int whole = n & ~63;
    // One mask bit per leftover byte: n = 70 gives whole = 64 and a mask of 0x3F. The zero case is
    // separate because a shift by 64 is undefined.
    const __mmask64 tail = (n & 63) ? (~0ull >> (64 - (n & 63))) : 0;
    for (int r = 0; r < rows; ++r, dst += stride) {
        for (int i = 0; i < whole; i += 64)
            _mm512_storeu_si512(dst + i, _mm512_or_si512(_mm512_loadu_si512(dst + i), fill));
        // Masking both the load and the store keeps bytes past the row's end untouched.
        if (tail)
            _mm512_mask_storeu_epi8(dst + whole, tail,
                                    _mm512_or_si512(_mm512_maskz_loadu_epi8(tail, dst + whole), fill));
    }
}
[[gnu::target("avx512f,avx512bw")]] void CopyAvx512(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                                    int rows, int n)
{
    const int whole = n & ~63;
    const __mmask64 tail = (n & 63) ? (~0ull >> (64 - (n & 63))) : 0;
    // Rows go from first to last, so the scrolling baseline, whose source lies further down the
    // same buffer, reads each row before overwriting it.
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride) {
        for (int i = 0; i < whole; i += 64)
            _mm512_storeu_si512(dst + i, _mm512_loadu_si512(src + i));
        if (tail)
            _mm512_mask_storeu_epi8(dst + whole, tail, _mm512_maskz_loadu_epi8(tail, src + whole));
    }
}
#endif

}  // namespace

std::vector<fbspan::Unit> Units()
{
    std::vector<fbspan::Unit> units{fbspan::Unit::Plain};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        units.push_back(fbspan::Unit::Avx2);
    // Both features are needed: the byte-masked loads and stores belong to AVX-512BW.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        units.push_back(fbspan::Unit::Avx512);
#endif
    return units;
}

const char* Name(fbspan::Unit unit)
{
    switch (unit) {
    case fbspan::Unit::Avx512: return "avx512";
    case fbspan::Unit::Avx2: return "avx2";
    default: return "plain";
    }
}

// The unit must be one the processor has, as listed by Units(); nothing is checked here. Outside
// x86-64 every unit takes the plain path. A single row with stride 0 serves for a contiguous span.
void OrRows(fbspan::Unit unit, uint8_t* dst, int stride, int rows, int n, uint8_t v)
{
    switch (unit) {
#if defined(__x86_64__)
    case fbspan::Unit::Avx512: return OrAvx512(dst, stride, rows, n, v);
    case fbspan::Unit::Avx2: return OrAvx2(dst, stride, rows, n, v);
#endif
    default: return OrPlain(dst, stride, rows, n, v);
    }
}

void CopyRows(fbspan::Unit unit, uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n)
{
    switch (unit) {
#if defined(__x86_64__)
    case fbspan::Unit::Avx512: return CopyAvx512(dst, dstStride, src, srcStride, rows, n);
    case fbspan::Unit::Avx2: return CopyAvx2(dst, dstStride, src, srcStride, rows, n);
#endif
    default: return CopyPlain(dst, dstStride, src, srcStride, rows, n);
    }
}

}  // namespace bench::wide
