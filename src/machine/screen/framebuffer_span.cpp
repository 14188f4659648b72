// One body for the span loops, compiled for the plain instruction set and, on x86-64, for AVX2
// and AVX-512 as well, picked once by what the processor offers. Bytes go as lanes of 64-bit
// words: shifting a word moves bits into the neighbouring byte's far end, which a
// byte-repeated mask clears, so a whole lane of bytes shifts at once.
#include "machine/screen/framebuffer_span.h"

#include <cstring>

#include "machine/screen/framebuffer_lanes.h"

// The lane helpers are internal and always inlined, so no call passes a lane in a register whose
// convention the instruction set would change; clang warns all the same (GCC's warning takes
// no pragma: the build turns it off for this file).
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#endif

namespace fbspan {
namespace {

using fblanes::Broadcast;
using fblanes::kEachByte;
using fblanes::Lanes;
using fblanes::Load;
using fblanes::Store;

template <typename T>
[[gnu::always_inline]] inline T Apply(T d, T s, Op op)
{
    switch (op) {
    case Op::Or: return d | s;
    case Op::AndNot: return d & ~s;
    case Op::Xor: return d ^ s;
    case Op::Copy: return s;
    case Op::CopyNot: return ~s;
    }
    return d;
}

template <Op kOp>
[[gnu::always_inline]] inline uint8_t Masked(uint8_t d, uint8_t v, uint8_t mask)
{
    return static_cast<uint8_t>((d & ~mask) | (Apply<uint8_t>(d, v, kOp) & mask));
}

// n bytes as lanes of T, four at a time where they fit. The last lane ends at n and may
// overlap the one before it, so it is worked out from the bytes as they were.
template <typename T, Op kOp, typename Source>
[[gnu::always_inline]] inline void Lanewise(uint8_t* dst, int n, Source source)
{
    constexpr int k = sizeof(T);
    T last = Apply<T>(Load<T>(dst + n - k), source(n - k), kOp);
    int i = 0;
    for (; i + 4 * k < n; i += 4 * k) {
        T a = Apply<T>(Load<T>(dst + i), source(i), kOp);
        T b = Apply<T>(Load<T>(dst + i + k), source(i + k), kOp);
        T c = Apply<T>(Load<T>(dst + i + 2 * k), source(i + 2 * k), kOp);
        T d = Apply<T>(Load<T>(dst + i + 3 * k), source(i + 3 * k), kOp);
        Store(dst + i, a);
        Store(dst + i + k, b);
        Store(dst + i + 2 * k, c);
        Store(dst + i + 3 * k, d);
    }
    for (; i + k < n; i += k)
        Store(dst + i, Apply<T>(Load<T>(dst + i), source(i), kOp));
    Store(dst + n - k, last);
}

// Little-endian words: a left shift moves bits toward the next byte's low end.
template <typename T>
[[gnu::always_inline]] inline T Shifted(const uint8_t* p, int shift, T hi, T lo)
{
    return ((Load<T>(p) << shift) & hi) | ((Load<T>(p + 1) >> (8 - shift)) & lo);
}

// op(d, v) where m has its bits, d elsewhere; spelt out per operation, as the compiler does
// not fold the general form.
template <Op kOp, typename T>
[[gnu::always_inline]] inline T MaskedApply(T d, T v, T m)
{
    switch (kOp) {
    case Op::Or: return d | (v & m);
    case Op::AndNot: return d & ~(v & m);
    case Op::Xor: return d ^ (v & m);
    case Op::Copy: return (d & ~m) | (v & m);
    case Op::CopyNot: return (d & ~m) | (~v & m);
    }
    return d;
}

// A lane of FFh bytes but for `mask` in byte `at`.
template <typename T>
[[gnu::always_inline]] inline T EdgeLane(int at, uint8_t mask)
{
    uint8_t bytes[sizeof(T)];
    std::memset(bytes, 0xFF, sizeof bytes);
    bytes[at] = mask;
    return Load<T>(bytes);
}

// Rows of n >= sizeof(T) bytes in lanes of T, the row's first and last byte under their masks.
// The lane width, the masks and the fill's lanes are chosen once for all rows. Every lane is
// worked out from the bytes as they were before any store of the row, so that the overlap of
// the last lane with the one before it comes out right for every operation.
template <typename T, Op kOp>
[[gnu::always_inline]] inline void FillLanes(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y,
                                             uint8_t firstMask, uint8_t lastMask)
{
    constexpr int k = sizeof(T);
    const T head = EdgeLane<T>(0, firstMask), tail = EdgeLane<T>(k - 1, lastMask);
    T fills[8];
    for (int i = 0; i < 8; ++i)
        fills[i] = Broadcast<T>((pattern ? pattern[(y + i) & 7] : 0xFF) * kEachByte);
    for (int r = 0; r < rows; ++r, dst += stride) {
        const T v = fills[r & 7];
        if (n == k) {
            Store(dst, MaskedApply<kOp>(Load<T>(dst), v, head & tail));
            continue;
        }
        T last = MaskedApply<kOp>(Load<T>(dst + n - k), v, tail);
        Store(dst, MaskedApply<kOp>(Load<T>(dst), v, head));
        for (int i = k; i + k < n; i += k)
            Store(dst + i, Apply<T>(Load<T>(dst + i), v, kOp));
        Store(dst + n - k, last);
    }
}

// Rows narrower than a 64-bit word: byte by byte.
template <Op kOp>
[[gnu::always_inline]] inline void FillBytes(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y,
                                             uint8_t firstMask, uint8_t lastMask)
{
    for (int r = 0; r < rows; ++r, dst += stride) {
        uint8_t v = pattern ? pattern[(y + r) & 7] : 0xFF;
        for (int i = 0; i < n; ++i) {
            uint8_t m = static_cast<uint8_t>((i == 0 ? firstMask : 0xFF) & (i == n - 1 ? lastMask : 0xFF));
            dst[i] = Masked<kOp>(dst[i], v, m);
        }
    }
}

// The widest lanes that fit the rows' n bytes, chosen once.
template <int kWide, Op kOp>
[[gnu::always_inline]] inline void FillRowsBody(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern,
                                                int y, uint8_t firstMask, uint8_t lastMask)
{
    if constexpr (kWide > 8) {
        if (n < kWide)
            return FillRowsBody<kWide / 2, kOp>(dst, stride, rows, n, pattern, y, firstMask, lastMask);
        FillLanes<Lanes<kWide>, kOp>(dst, stride, rows, n, pattern, y, firstMask, lastMask);
    } else if (n >= 8) {
        FillLanes<uint64_t, kOp>(dst, stride, rows, n, pattern, y, firstMask, lastMask);
    } else {
        FillBytes<kOp>(dst, stride, rows, n, pattern, y, firstMask, lastMask);
    }
}

// A row's source lanes, as they are or shifted. Functors rather than lambdas: a lambda is not
// inlined into the vector unit's function in an unoptimised build, and a lane returned across
// that call is passed in the other instruction set's registers.
template <typename T>
struct Plainly {
    const uint8_t* src;
    [[gnu::always_inline]] T operator()(int i) const { return Load<T>(src + i); }
};
template <typename T>
struct ShiftedBy {
    const uint8_t* src;
    int shift;
    T hi, lo;
    [[gnu::always_inline]] T operator()(int i) const { return Shifted<T>(src + i, shift, hi, lo); }
};

// Rows of n >= sizeof(T) bytes, the lane width and the shift's masks chosen once.
template <typename T, Op kOp>
[[gnu::always_inline]] inline void CopyLanes(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                             int n, int shift)
{
    if (shift == 0) {
        for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
            Lanewise<T, kOp>(dst, n, Plainly<T>{src});
        return;
    }
    const T hi = Broadcast<T>(static_cast<uint8_t>(0xFF << shift) * kEachByte);
    const T lo = Broadcast<T>(static_cast<uint8_t>(0xFF >> (8 - shift)) * kEachByte);
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
        Lanewise<T, kOp>(dst, n, ShiftedBy<T>{src, shift, hi, lo});
}

template <int kWide, Op kOp>
[[gnu::always_inline]] inline void CopyRowsBody(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                                int rows, int n, int shift)
{
    if constexpr (kWide > 8) {
        if (n < kWide)
            return CopyRowsBody<kWide / 2, kOp>(dst, dstStride, src, srcStride, rows, n, shift);
        CopyLanes<Lanes<kWide>, kOp>(dst, dstStride, src, srcStride, rows, n, shift);
    } else if (n >= 8) {
        CopyLanes<uint64_t, kOp>(dst, dstStride, src, srcStride, rows, n, shift);
    } else {
        for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
            for (int i = 0; i < n; ++i) {
                uint8_t s = shift ? static_cast<uint8_t>(src[i] << shift | src[i + 1] >> (8 - shift)) : src[i];
                dst[i] = Apply<uint8_t>(dst[i], s, kOp);
            }
    }
}

// The loops for one lane width, each operation made a constant.
#define SPAN_SWITCH(body, ...)                                     \
    switch (op) {                                                  \
    case Op::Or: body<kWide, Op::Or>(__VA_ARGS__); break;          \
    case Op::AndNot: body<kWide, Op::AndNot>(__VA_ARGS__); break;  \
    case Op::Xor: body<kWide, Op::Xor>(__VA_ARGS__); break;        \
    case Op::Copy: body<kWide, Op::Copy>(__VA_ARGS__); break;      \
    case Op::CopyNot: body<kWide, Op::CopyNot>(__VA_ARGS__); break; \
    }

#define SPAN_VARIANT(suffix, target, width)                                                                       \
    target void FillRows##suffix(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y,          \
                                 uint8_t firstMask, uint8_t lastMask, Op op)                                       \
    {                                                                                                             \
        constexpr int kWide = width;                                                                              \
        SPAN_SWITCH(FillRowsBody, dst, stride, rows, n, pattern, y, firstMask, lastMask)                          \
    }                                                                                                             \
    target void CopyRows##suffix(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n,   \
                                 int shift, Op op)                                                                 \
    {                                                                                                             \
        constexpr int kWide = width;                                                                              \
        SPAN_SWITCH(CopyRowsBody, dst, dstStride, src, srcStride, rows, n, shift)                                 \
    }

SPAN_VARIANT(Plain, , 16)
#if defined(__x86_64__)
SPAN_VARIANT(Avx2, [[gnu::target("avx2")]], 32)
SPAN_VARIANT(Avx512, [[gnu::target("avx512f")]], 64)
#endif

// One byte a row, 8 bits at the same bit offset of each source row; the bounds of the row's
// `size` bytes, past which bits read as 0, are decided once for all rows.
template <Op kOp>
void EndBytesBody(uint8_t* dst, int stride, const uint8_t* src, int srcStride, int rows, int size, int offset,
                  uint8_t mask)
{
    const int q = offset >> 3, shift = offset & 7;
    const bool hi = q >= 0 && q < size, lo = shift && q + 1 >= 0 && q + 1 < size;
    for (int r = 0; r < rows; ++r, dst += stride, src += srcStride) {
        uint32_t word = (hi ? src[q] << 8 : 0) | (lo ? src[q + 1] : 0);
        *dst = Masked<kOp>(*dst, static_cast<uint8_t>(word << shift >> 8), mask);
    }
}

Unit Supported()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512f"))
        return Unit::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return Unit::Avx2;
#endif
    return Unit::Plain;
}

Unit& Current()
{
    static Unit unit = Supported();
    return unit;
}

Unit Best() { return Current(); }

}  // namespace

Unit UseUnit(Unit unit)
{
    Current() = unit < Supported() ? unit : Supported();
    return Current();
}

void FillRows(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y, uint8_t firstMask,
              uint8_t lastMask, Op op)
{
    if (rows <= 0 || n <= 0)
        return;
    switch (Best()) {
#if defined(__x86_64__)
    case Unit::Avx512: return FillRowsAvx512(dst, stride, rows, n, pattern, y, firstMask, lastMask, op);
    case Unit::Avx2: return FillRowsAvx2(dst, stride, rows, n, pattern, y, firstMask, lastMask, op);
#endif
    default: return FillRowsPlain(dst, stride, rows, n, pattern, y, firstMask, lastMask, op);
    }
}

void EndBytes(uint8_t* dst, int stride, const uint8_t* src, int srcStride, int rows, int size, int offset,
              uint8_t mask, Op op)
{
    if (rows <= 0)
        return;
    switch (op) {
    case Op::Or: return EndBytesBody<Op::Or>(dst, stride, src, srcStride, rows, size, offset, mask);
    case Op::AndNot: return EndBytesBody<Op::AndNot>(dst, stride, src, srcStride, rows, size, offset, mask);
    case Op::Xor: return EndBytesBody<Op::Xor>(dst, stride, src, srcStride, rows, size, offset, mask);
    case Op::Copy: return EndBytesBody<Op::Copy>(dst, stride, src, srcStride, rows, size, offset, mask);
    case Op::CopyNot: return EndBytesBody<Op::CopyNot>(dst, stride, src, srcStride, rows, size, offset, mask);
    }
}

void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op)
{
    if (rows <= 0 || n <= 0)
        return;
    switch (Best()) {
#if defined(__x86_64__)
    case Unit::Avx512: return CopyRowsAvx512(dst, dstStride, src, srcStride, rows, n, shift, op);
    case Unit::Avx2: return CopyRowsAvx2(dst, dstStride, src, srcStride, rows, n, shift, op);
#endif
    default: return CopyRowsPlain(dst, dstStride, src, srcStride, rows, n, shift, op);
    }
}

}  // namespace fbspan
