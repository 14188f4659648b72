// Benchmarks in pairs: each measured operation beside a baseline that moves the same bytes
// the plain way, and a table of the ratio of their medians.
#pragma once
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace bench {

using Body = std::function<void(benchmark::State&)>;

// Registers `name` and, the first time it is named, `baseline`; the table shows the ratio of
// their median times beside the goal. Returns both, the baseline null when it was registered
// before, for settings of their own.
struct Registered {
    benchmark::internal::Benchmark* measured;
    benchmark::internal::Benchmark* baseline;
};
Registered Compare(const std::string& name, Body body, const std::string& baseline, Body baselineBody, double goal);

// Keeps the compiler from dropping stores to `p` that nothing reads.
inline void Keep(const void* p)
{
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
}

}  // namespace bench
