// Lanes of bytes as vectors of 64-bit words, for the span loops and what measures them: the
// vector unit is chosen by the target of the function that uses them.
#pragma once
#include <cstdint>
#include <cstring>
#include <utility>

namespace fblanes {

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// Words of kBytes, and the same lanes as bytes for moving bytes between words, spelt out: GCC
// drops a vector size that depends on a template argument.
template <int kBytes>
struct LaneType;
template <>
struct LaneType<16> {
    typedef uint64_t type __attribute__((vector_size(16)));
    typedef uint8_t bytes __attribute__((vector_size(16)));
};
template <>
struct LaneType<32> {
    typedef uint64_t type __attribute__((vector_size(32)));
    typedef uint8_t bytes __attribute__((vector_size(32)));
};
template <>
struct LaneType<64> {
    typedef uint64_t type __attribute__((vector_size(64)));
    typedef uint8_t bytes __attribute__((vector_size(64)));
};
template <int kBytes>
using Lanes = typename LaneType<kBytes>::type;
template <int kBytes>
using Bytes = typename LaneType<kBytes>::bytes;
static_assert(sizeof(Lanes<32>) == 32 && sizeof(Bytes<32>) == 32);

template <typename To, typename From>
[[gnu::always_inline]] inline To Cast(From v)
{
    static_assert(sizeof(To) == sizeof(From));
    To t;
    std::memcpy(&t, &v, sizeof t);
    return t;
}

// Byte i of the result is byte i - 1 (ShuffleUp) or i + 1 (ShuffleDown) of b, 0 past its ends.
template <typename B, size_t... kI>
[[gnu::always_inline]] inline B ShuffleUp(B b, std::index_sequence<kI...>)
{
    return __builtin_shufflevector(b, B{}, (kI == 0 ? sizeof(B) : kI - 1)...);
}
// Each 16-byte half of b moved one byte up, its first byte the last of the same half of c.
template <typename B, size_t... kI>
[[gnu::always_inline]] inline B HalvesUp(B b, B c, std::index_sequence<kI...>)
{
    return __builtin_shufflevector(b, c, (kI % 16 == 0 ? sizeof(B) + kI + 15 : kI - 1)...);
}
template <typename B, size_t... kI>
[[gnu::always_inline]] inline B ShuffleDown(B b, std::index_sequence<kI...>)
{
    return __builtin_shufflevector(b, B{}, (kI + 1)...);
}

template <typename T>
[[gnu::always_inline]] inline T Load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
[[gnu::always_inline]] inline void Store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <typename T>
[[gnu::always_inline]] inline T Broadcast(uint64_t word)
{
    T v = {};
    v += word;
    return v;
}

}  // namespace fblanes
