// Lanes of bytes as vectors of 64-bit words, for the span loops and what measures them: the
// vector unit is chosen by the target of the function that uses them.
#pragma once
#include <cstdint>
#include <cstring>

namespace fblanes {

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// Words of kBytes, spelt out: GCC drops a vector size that depends on a template argument.
template <int kBytes>
struct LaneType;
template <>
struct LaneType<16> {
    typedef uint64_t type __attribute__((vector_size(16)));
};
template <>
struct LaneType<32> {
    typedef uint64_t type __attribute__((vector_size(32)));
};
template <>
struct LaneType<64> {
    typedef uint64_t type __attribute__((vector_size(64)));
};
template <int kBytes>
using Lanes = typename LaneType<kBytes>::type;
static_assert(sizeof(Lanes<32>) == 32);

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
