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

template <Op kOp>
[[gnu::always_inline]] inline void FillBody(uint8_t* dst, int n, uint8_t v)
{
    Lanes wide = {};
    wide += v * kEachByte;
    int i = 0;
    for (; i + 32 <= n; i += 32)
        Store(dst + i, Apply<Lanes>(Load<Lanes>(dst + i), wide, kOp));
    for (; i + 8 <= n; i += 8)
        Store(dst + i, Apply<uint64_t>(Load<uint64_t>(dst + i), v * kEachByte, kOp));
    for (; i < n; ++i)
        dst[i] = Apply<uint8_t>(dst[i], v, kOp);
}

template <Op kOp>
[[gnu::always_inline]] inline void CopyBody(uint8_t* dst, const uint8_t* src, int n, int shift)
{
    // Little-endian lanes: a left shift moves bits toward the next byte's low end.
    uint64_t hi = static_cast<uint8_t>(0xFF << shift) * kEachByte;
    uint64_t lo = static_cast<uint8_t>(0xFF >> (8 - shift)) * kEachByte;
    Lanes hiWide = {}, loWide = {};
    hiWide += hi;
    loWide += lo;
    int i = 0;
    // A shifted lane reads one byte past its end, src[n] at the most.
    for (; i + 32 <= n; i += 32)
        Store(dst + i, Apply<Lanes>(Load<Lanes>(dst + i), Shifted<Lanes>(src + i, shift, hiWide, loWide), kOp));
    for (; i + 8 <= n; i += 8)
        Store(dst + i, Apply<uint64_t>(Load<uint64_t>(dst + i), Shifted<uint64_t>(src + i, shift, hi, lo), kOp));
    for (; i < n; ++i) {
        uint8_t s = shift ? static_cast<uint8_t>(src[i] << shift | src[i + 1] >> (8 - shift)) : src[i];
        dst[i] = Apply<uint8_t>(dst[i], s, kOp);
    }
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

#if defined(__x86_64__)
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

}  // namespace fbspan
