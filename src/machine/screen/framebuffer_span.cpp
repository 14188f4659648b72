// One body for the span loops, compiled for the plain instruction set and, on x86-64, for AVX2
// and AVX-512 as well, picked once by what the processor offers. Bytes go as lanes of 64-bit
// words: shifting a word moves bits into the neighbouring byte's far end, which a
// byte-repeated mask clears, so a whole lane of bytes shifts at once.
#include "machine/screen/framebuffer_span.h"

#include <cstring>
#include <utility>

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
using fblanes::Bytes;
using fblanes::Cast;
using fblanes::HalvesUp;
using fblanes::kEachByte;
using fblanes::Lanes;
using fblanes::Load;
using fblanes::ShuffleDown;
using fblanes::ShuffleUp;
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

// A lane's bytes moved one byte up (its first byte 0) or down (its last byte 0).
template <typename T>
[[gnu::always_inline]] inline T ByteUp(T v)
{
    if constexpr (sizeof(T) == 8) {
        return v << 8;
    } else if constexpr (sizeof(T) == 32) {
        // Spelt as the halves' byte alignment against the half below, which AVX2 does in two
        // steps; the general form takes five.
        using B = Bytes<32>;
        const T below = __builtin_shufflevector(v, T{}, 4, 5, 0, 1);
        return Cast<T>(HalvesUp(Cast<B>(v), Cast<B>(below), std::make_index_sequence<32>()));
    } else {
        using B = Bytes<sizeof(T)>;
        return Cast<T>(ShuffleUp(Cast<B>(v), std::make_index_sequence<sizeof(T)>()));
    }
}
template <typename T>
[[gnu::always_inline]] inline T ByteDown(T v)
{
    if constexpr (sizeof(T) == 8) {
        return v >> 8;
    } else {
        using B = Bytes<sizeof(T)>;
        return Cast<T>(ShuffleDown(Cast<B>(v), std::make_index_sequence<sizeof(T)>()));
    }
}

// A row's source lanes, as they are or shifted, and the lanes at a row's ends whose bytes
// before or past the row read as 0. Functors rather than lambdas: a lambda is not inlined into
// the vector unit's function in an unoptimised build, and a lane returned across that call is
// passed in the other instruction set's registers.
template <typename T>
struct Plainly {
    [[gnu::always_inline]] T operator()(const uint8_t* p) const { return Load<T>(p); }
    [[gnu::always_inline]] T Before(const uint8_t* p) const { return ByteUp(Load<T>(p)); }   // the lane at p - 1
    [[gnu::always_inline]] T Ending(const uint8_t* p) const { return Load<T>(p); }
};
// Little-endian words: a left shift moves bits toward the next byte's low end, which the
// masks clear.
template <typename T>
struct ShiftedBy {
    int shift;
    T hi, lo;
    [[gnu::always_inline]] T Join(T a, T b) const { return ((a << shift) & hi) | ((b >> (8 - shift)) & lo); }
    [[gnu::always_inline]] T operator()(const uint8_t* p) const { return Join(Load<T>(p), Load<T>(p + 1)); }
    [[gnu::always_inline]] T Before(const uint8_t* p) const
    {
        const T b = Load<T>(p);
        return Join(ByteUp(b), b);
    }
    [[gnu::always_inline]] T Ending(const uint8_t* p) const   // p[sizeof(T)] past the row
    {
        const T a = Load<T>(p);
        return Join(a, ByteDown(a));
    }
};

// A row of n >= sizeof(T) bytes in lanes of T: the first lane, those between, and the last,
// which ends at n and may overlap the one before it. The last is worked out before any store
// of the row, from the bytes as they were, so the overlap comes out right for every operation.
template <typename T, Op kOp, typename Source, typename Ends>
[[gnu::always_inline]] inline void LaneRow(uint8_t* dst, int n, const uint8_t* src, int at, const Source& source,
                                           T first, T last, const Ends& ends)
{
    constexpr int k = sizeof(T);
    const T tail = ends.Last(Load<T>(dst + n - k), last);
    Store(dst, ends.First(Load<T>(dst), first));
    for (int i = k; i + k < n; i += k)
        Store(dst + i, Apply<T>(Load<T>(dst + i), source(src + (at + i)), kOp));
    Store(dst + n - k, tail);
}

// A copy's ends: whole, but for the last byte's source bits outside `keep`, which read as 0.
template <typename T, Op kOp>
struct KeptEnds {
    T keep;
    [[gnu::always_inline]] T First(T d, T v) const { return Apply<T>(d, v, kOp); }
    [[gnu::always_inline]] T Last(T d, T v) const { return Apply<T>(d, v & keep, kOp); }
};
// Bits put onto the screen: the first and last byte under their masks.
template <typename T, Op kOp>
struct MaskedEnds {
    T head, tail;
    [[gnu::always_inline]] T First(T d, T v) const { return MaskedApply<kOp>(d, v, head); }
    [[gnu::always_inline]] T Last(T d, T v) const { return MaskedApply<kOp>(d, v, tail); }
};

template <typename T, Op kOp, typename Source>
[[gnu::always_inline]] inline void CopyLaneRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                                int rows, int n, const Source& source, uint8_t keep)
{
    constexpr int k = sizeof(T);
    const KeptEnds<T, kOp> ends{EdgeLane<T>(k - 1, keep)};
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
        LaneRow<T, kOp>(dst, n, src, 0, source, source(src), source(src + n - k), ends);
}

// Rows of n >= sizeof(T) bytes, the lane width and the shift's masks chosen once.
template <typename T, Op kOp>
[[gnu::always_inline]] inline void CopyLanes(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                             int n, int shift, uint8_t keep)
{
    if (shift == 0)
        return CopyLaneRows<T, kOp>(dst, dstStride, src, srcStride, rows, n, Plainly<T>{}, keep);
    const T hi = Broadcast<T>(static_cast<uint8_t>(0xFF << shift) * kEachByte);
    const T lo = Broadcast<T>(static_cast<uint8_t>(0xFF >> (8 - shift)) * kEachByte);
    CopyLaneRows<T, kOp>(dst, dstStride, src, srcStride, rows, n, ShiftedBy<T>{shift, hi, lo}, keep);
}

template <int kWide, Op kOp>
[[gnu::always_inline]] inline void CopyRowsBody(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                                int rows, int n, int shift, uint8_t keep)
{
    if constexpr (kWide > 8) {
        if (n < kWide)
            return CopyRowsBody<kWide / 2, kOp>(dst, dstStride, src, srcStride, rows, n, shift, keep);
        CopyLanes<Lanes<kWide>, kOp>(dst, dstStride, src, srcStride, rows, n, shift, keep);
    } else if (n >= 8) {
        CopyLanes<uint64_t, kOp>(dst, dstStride, src, srcStride, rows, n, shift, keep);
    } else {
        for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
            for (int i = 0; i < n; ++i) {
                uint8_t s = shift ? static_cast<uint8_t>(src[i] << shift | src[i + 1] >> (8 - shift)) : src[i];
                dst[i] = Apply<uint8_t>(dst[i], i == n - 1 ? s & keep : s, kOp);
            }
    }
}

// The 8 bits of a row of `size` bytes from bit `at` on, those outside it 0.
inline uint8_t Bits8(const uint8_t* src, int size, int at)
{
    const int q = at >> 3, shift = at & 7;
    const uint32_t word = (q >= 0 && q < size ? src[q] << 8 : 0) | (shift && q + 1 >= 0 && q + 1 < size ? src[q + 1] : 0);
    return static_cast<uint8_t>(word << shift >> 8);
}

// Rows of n > sizeof(T) bytes whose source starts at byte q0 (-1 or more) of rows of `size`
// bytes: the first lane takes byte -1 as 0, and the last takes the byte past the row as 0
// where a shifted read would reach it, so no read leaves the row.
template <typename T, Op kOp, bool kBefore, typename Source>
[[gnu::always_inline]] inline void PutLaneRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                               int n, int size, int q0, bool shifted, const Source& source,
                                               uint8_t firstMask, uint8_t lastMask)
{
    constexpr int k = sizeof(T);
    const MaskedEnds<T, kOp> ends{EdgeLane<T>(0, firstMask), EdgeLane<T>(k - 1, lastMask)};
    const bool past = shifted && q0 + n == size;
    const int end = q0 + n - k;   // the last lane's source
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride) {
        const T first = kBefore ? source.Before(src) : source(src + q0);
        const T last = past ? source.Ending(src + end) : source(src + end);
        LaneRow<T, kOp>(dst, n, src, q0, source, first, last, ends);
    }
}

// The loop for a source from before the row or within it, decided once.
template <typename T, Op kOp, typename Source>
[[gnu::always_inline]] inline void PutLaneRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                               int n, int size, int q0, bool shifted, const Source& source,
                                               uint8_t firstMask, uint8_t lastMask)
{
    if (q0 < 0)
        return PutLaneRows<T, kOp, true>(dst, dstStride, src, srcStride, rows, n, size, q0, shifted, source, firstMask,
                                         lastMask);
    PutLaneRows<T, kOp, false>(dst, dstStride, src, srcStride, rows, n, size, q0, shifted, source, firstMask,
                               lastMask);
}

template <typename T, Op kOp>
[[gnu::always_inline]] inline void PutLanes(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                            int n, int size, int offset, uint8_t firstMask, uint8_t lastMask)
{
    const int q0 = offset >> 3, shift = offset & 7;
    if (shift == 0)
        return PutLaneRows<T, kOp>(dst, dstStride, src, srcStride, rows, n, size, q0, false, Plainly<T>{}, firstMask,
                                   lastMask);
    const T hi = Broadcast<T>(static_cast<uint8_t>(0xFF << shift) * kEachByte);
    const T lo = Broadcast<T>(static_cast<uint8_t>(0xFF >> (8 - shift)) * kEachByte);
    PutLaneRows<T, kOp>(dst, dstStride, src, srcStride, rows, n, size, q0, true, ShiftedBy<T>{shift, hi, lo},
                        firstMask, lastMask);
}

// Lanes no wider than n - 1 bytes, so that a row's first and last lane are two and its source
// lanes lie within the row; narrower rows byte by byte.
template <int kWide, Op kOp>
[[gnu::always_inline]] inline void PutRowsBody(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                               int rows, int n, int size, int offset, uint8_t firstMask,
                                               uint8_t lastMask)
{
    if constexpr (kWide > 8) {
        if (n - 1 < kWide)
            return PutRowsBody<kWide / 2, kOp>(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask,
                                               lastMask);
        PutLanes<Lanes<kWide>, kOp>(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask);
    } else if (n - 1 >= 8) {
        PutLanes<uint64_t, kOp>(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask);
    } else {
        for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
            for (int i = 0; i < n; ++i) {
                const uint8_t m = static_cast<uint8_t>((i == 0 ? firstMask : 0xFF) & (i == n - 1 ? lastMask : 0xFF));
                dst[i] = Masked<kOp>(dst[i], Bits8(src, size, offset + 8 * i), m);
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
                                 int shift, uint8_t keep, Op op)                                                   \
    {                                                                                                             \
        constexpr int kWide = width;                                                                              \
        SPAN_SWITCH(CopyRowsBody, dst, dstStride, src, srcStride, rows, n, shift, keep)                           \
    }                                                                                                             \
    target void PutRows##suffix(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n,    \
                                int size, int offset, uint8_t firstMask, uint8_t lastMask, Op op)                 \
    {                                                                                                             \
        constexpr int kWide = width;                                                                              \
        SPAN_SWITCH(PutRowsBody, dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask)      \
    }

SPAN_VARIANT(Plain, , 16)
#if defined(__x86_64__)
SPAN_VARIANT(Avx2, [[gnu::target("avx2")]], 32)
SPAN_VARIANT(Avx512, [[gnu::target("avx512f")]], 64)
#endif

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

void PutRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int size, int offset,
             uint8_t firstMask, uint8_t lastMask, Op op)
{
    if (rows <= 0 || n <= 0)
        return;
    switch (Best()) {
#if defined(__x86_64__)
    case Unit::Avx512:
        return PutRowsAvx512(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask, op);
    case Unit::Avx2: return PutRowsAvx2(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask, op);
#endif
    default: return PutRowsPlain(dst, dstStride, src, srcStride, rows, n, size, offset, firstMask, lastMask, op);
    }
}

void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op,
              uint8_t keep)
{
    if (rows <= 0 || n <= 0)
        return;
    switch (Best()) {
#if defined(__x86_64__)
    case Unit::Avx512: return CopyRowsAvx512(dst, dstStride, src, srcStride, rows, n, shift, keep, op);
    case Unit::Avx2: return CopyRowsAvx2(dst, dstStride, src, srcStride, rows, n, shift, keep, op);
#endif
    default: return CopyRowsPlain(dst, dstStride, src, srcStride, rows, n, shift, keep, op);
    }
}

}  // namespace fbspan
