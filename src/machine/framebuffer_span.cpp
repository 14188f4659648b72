// One body for the span loops, compiled for the plain instruction set and, on x86-64, once
// more for AVX2, picked once by what the processor offers. Bytes are handled as 64-bit lanes:
// shifting a lane moves bits into the neighbouring byte's far end, which a byte-repeated mask
// clears, so eight bytes shift as one.
#include "machine/framebuffer_span.h"

#include <cstring>

namespace fbspan {
namespace {

using Lanes = uint64_t __attribute__((vector_size(32)));
constexpr uint64_t kEachByte = 0x0101010101010101ull;

template <typename T>
inline T Apply(T d, T s, Op op)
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

template <typename T>
inline T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
inline void Store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

// The 8 bits from bit `shift` of p[0]: byte-wise (p[0] << shift) | (p[1] >> (8 - shift)).
template <typename T>
inline T Shifted(const uint8_t* p, int shift, T hiMask, T loMask)
{
    if (shift == 0)
        return Load<T>(p);
    return ((Load<T>(p) << shift) & hiMask) | ((Load<T>(p + 1) >> (8 - shift)) & loMask);
}

// The n bytes as lanes of T: the last lane ends at n and may overlap the one before it, so it
// is worked out from the bytes as they were before any lane is stored.
template <typename T, typename Source>
[[gnu::always_inline]] inline void Lanewise(uint8_t* dst, int n, Op op, Source source)
{
    constexpr int k = sizeof(T);
    T last = Apply<T>(Load<T>(dst + n - k), source(n - k), op);
    for (int i = 0; i + k < n; i += k)
        Store(dst + i, Apply<T>(Load<T>(dst + i), source(i), op));
    Store(dst + n - k, last);
}

template <Op kOp>
[[gnu::always_inline]] inline void FillBody(uint8_t* dst, int n, uint8_t v)
{
    uint64_t narrow = v * kEachByte;
    Lanes wide = {};
    wide += narrow;
    if (n >= 32)
        Lanewise<Lanes>(dst, n, kOp, [&](int) { return wide; });
    else if (n >= 8)
        Lanewise<uint64_t>(dst, n, kOp, [&](int) { return narrow; });
    else
        for (int i = 0; i < n; ++i)
            dst[i] = Apply<uint8_t>(dst[i], v, kOp);
}

template <Op kOp>
[[gnu::always_inline]] inline void CopyBody(uint8_t* dst, const uint8_t* src, int n, int shift)
{
    // Little-endian lanes: a left shift moves bits toward the next byte's low end. A shifted
    // lane reads one byte past its end, src[n] at the most.
    uint64_t hi = static_cast<uint8_t>(0xFF << shift) * kEachByte;
    uint64_t lo = static_cast<uint8_t>(0xFF >> (8 - shift)) * kEachByte;
    Lanes hiWide = {}, loWide = {};
    hiWide += hi;
    loWide += lo;
    if (n >= 32)
        Lanewise<Lanes>(dst, n, kOp, [&](int i) { return Shifted<Lanes>(src + i, shift, hiWide, loWide); });
    else if (n >= 8)
        Lanewise<uint64_t>(dst, n, kOp, [&](int i) { return Shifted<uint64_t>(src + i, shift, hi, lo); });
    else
        for (int i = 0; i < n; ++i) {
            uint8_t s = shift ? static_cast<uint8_t>(src[i] << shift | src[i + 1] >> (8 - shift)) : src[i];
            dst[i] = Apply<uint8_t>(dst[i], s, kOp);
        }
}

template <Op kOp>
[[gnu::always_inline]] inline uint8_t Masked(uint8_t d, uint8_t v, uint8_t mask)
{
    return static_cast<uint8_t>((d & ~mask) | (Apply<uint8_t>(d, v, kOp) & mask));
}

template <Op kOp>
[[gnu::always_inline]] inline void FillRowsBody(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern,
                                                int y, uint8_t firstMask, uint8_t lastMask)
{
    for (int r = 0; r < rows; ++r, dst += stride) {
        uint8_t v = pattern ? pattern[(y + r) & 7] : 0xFF;
        if (n == 1) {
            dst[0] = Masked<kOp>(dst[0], v, firstMask & lastMask);
            continue;
        }
        // The ends first: a byte read right after a wide store over it waits for the store.
        dst[0] = Masked<kOp>(dst[0], v, firstMask);
        dst[n - 1] = Masked<kOp>(dst[n - 1], v, lastMask);
        FillBody<kOp>(dst + 1, n - 2, v);
    }
}

template <Op kOp>
[[gnu::always_inline]] inline void CopyRowsBody(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride,
                                                int rows, int n, int shift)
{
    for (int r = 0; r < rows; ++r, dst += dstStride, src += srcStride)
        CopyBody<kOp>(dst, src, n, shift);
}

#define SPAN_SWITCH(call)                                   \
    switch (op) {                                           \
    case Op::Or: call(Op::Or); break;                       \
    case Op::AndNot: call(Op::AndNot); break;               \
    case Op::Xor: call(Op::Xor); break;                     \
    case Op::Copy: call(Op::Copy); break;                   \
    case Op::CopyNot: call(Op::CopyNot); break;             \
    }

void FillPlain(uint8_t* dst, int n, uint8_t v, Op op)
{
#define CALL(k) FillBody<k>(dst, n, v)
    SPAN_SWITCH(CALL)
#undef CALL
}

void CopyPlain(uint8_t* dst, const uint8_t* src, int n, int shift, Op op)
{
#define CALL(k) CopyBody<k>(dst, src, n, shift)
    SPAN_SWITCH(CALL)
#undef CALL
}

void FillRowsPlain(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y, uint8_t firstMask,
                   uint8_t lastMask, Op op)
{
#define CALL(k) FillRowsBody<k>(dst, stride, rows, n, pattern, y, firstMask, lastMask)
    SPAN_SWITCH(CALL)
#undef CALL
}

void CopyRowsPlain(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op)
{
#define CALL(k) CopyRowsBody<k>(dst, dstStride, src, srcStride, rows, n, shift)
    SPAN_SWITCH(CALL)
#undef CALL
}

#if defined(__x86_64__)
[[gnu::target("avx2")]] void FillRowsAvx2(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y,
                                          uint8_t firstMask, uint8_t lastMask, Op op)
{
#define CALL(k) FillRowsBody<k>(dst, stride, rows, n, pattern, y, firstMask, lastMask)
    SPAN_SWITCH(CALL)
#undef CALL
}

[[gnu::target("avx2")]] void CopyRowsAvx2(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows,
                                          int n, int shift, Op op)
{
#define CALL(k) CopyRowsBody<k>(dst, dstStride, src, srcStride, rows, n, shift)
    SPAN_SWITCH(CALL)
#undef CALL
}

[[gnu::target("avx2")]] void FillAvx2(uint8_t* dst, int n, uint8_t v, Op op)
{
#define CALL(k) FillBody<k>(dst, n, v)
    SPAN_SWITCH(CALL)
#undef CALL
}

[[gnu::target("avx2")]] void CopyAvx2(uint8_t* dst, const uint8_t* src, int n, int shift, Op op)
{
#define CALL(k) CopyBody<k>(dst, src, n, shift)
    SPAN_SWITCH(CALL)
#undef CALL
}

bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

void Fill(uint8_t* dst, int n, uint8_t v, Op op)
{
    if (n <= 0)
        return;
    // Painting every bit of a byte is a plain store, which the C library does best.
    if ((op == Op::Or && v == 0xFF) || op == Op::Copy) {
        std::memset(dst, op == Op::Copy ? v : 0xFF, n);
        return;
    }
    if ((op == Op::AndNot && v == 0xFF) || op == Op::CopyNot) {
        std::memset(dst, op == Op::CopyNot ? static_cast<uint8_t>(~v) : 0x00, n);
        return;
    }
#if defined(__x86_64__)
    if (HasAvx2())
        return FillAvx2(dst, n, v, op);
#endif
    FillPlain(dst, n, v, op);
}

void Copy(uint8_t* dst, const uint8_t* src, int n, int shift, Op op)
{
    if (n <= 0)
        return;
    if (shift == 0 && op == Op::Copy) {
        std::memmove(dst, src, n);
        return;
    }
#if defined(__x86_64__)
    if (HasAvx2())
        return CopyAvx2(dst, src, n, shift, op);
#endif
    CopyPlain(dst, src, n, shift, op);
}

void FillRows(uint8_t* dst, int stride, int rows, int n, const uint8_t* pattern, int y, uint8_t firstMask,
              uint8_t lastMask, Op op)
{
    if (rows <= 0 || n <= 0)
        return;
#if defined(__x86_64__)
    if (HasAvx2())
        return FillRowsAvx2(dst, stride, rows, n, pattern, y, firstMask, lastMask, op);
#endif
    FillRowsPlain(dst, stride, rows, n, pattern, y, firstMask, lastMask, op);
}

void CopyRows(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int rows, int n, int shift, Op op)
{
    if (rows <= 0 || n <= 0)
        return;
#if defined(__x86_64__)
    if (HasAvx2())
        return CopyRowsAvx2(dst, dstStride, src, srcStride, rows, n, shift, op);
#endif
    CopyRowsPlain(dst, dstStride, src, srcStride, rows, n, shift, op);
}

}  // namespace fbspan
