// The benchmarks' main: repetitions and random interleaving unless the command line says
// otherwise, so that a busy machine slows both sides of a pair alike; then one table.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/ratio.h"

namespace bench {
namespace {

// Pairs up benchmarks by name and reports how their times compare. Compare, called by other files
// while their globals are initialized, registers the bodies and records each pair; main then
// completes the flags and runs everything with a RatioReporter. The reporter stores times under
// the registered names and joins them with the recorded pairs in Finalize, so a pair must be
// recorded before the run starts.
struct Pair {
    std::string name, baseline;
    double goal;
};

// A function's static is built on first call, so Compare can use it during another file's
// initialization, whatever order the files come in.
std::vector<Pair>& Pairs()
{
    static std::vector<Pair> pairs;
    return pairs;
}

// The baselines registered so far, held the same way as the pairs.
std::map<std::string, bool>& Names()
{
    static std::map<std::string, bool> names;
    return names;
}

// Collects the medians; prints the table when the run ends.
class RatioReporter : public benchmark::BenchmarkReporter {
public:
    // Returning true lets the run go ahead; false would stop it.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Built from the function name and arguments alone. The full name would also carry
            // suffixes such as the real-time mark or a minimum time, and would not match the name
            // given to Compare.
            std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if (run.error_occurred)
                errors_[name] = run.error_message;
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median_[name] = run.GetAdjustedRealTime() * Scale(run.time_unit);
            else if (run.run_type == Run::RT_Iteration && !median_.count(name))
                single_[name] = run.GetAdjustedRealTime() * Scale(run.time_unit);
        }
    }
    void Finalize() override
    {
        std::printf("%-52s %12s  %-40s %12s %7s %5s\n", "benchmark", "median ns", "baseline", "median ns", "ratio",
                    "goal");
        std::map<std::string, bool> shown;
        for (const Pair& p : Pairs()) {
            // A negative time means no result under that name, whether it was filtered out or
            // ended in an error.
            double t = Time(p.name), b = Time(p.baseline);
            if (t < 0 || b < 0)
                continue;   // filtered out
            shown[p.name] = shown[p.baseline] = true;
            // Avoids dividing by zero. With 300 ns against 150 ns the ratio is 2.00, which still
            // meets a goal of 2 because only a larger one is OVER.
            double ratio = t > 0 && b > 0 ? t / b : 0;
            std::printf("%-52s %12.0f  %-40s %12.0f %7.2f %5.2f %s\n", p.name.c_str(), t, p.baseline.c_str(), b, ratio,
                        p.goal, ratio > p.goal ? "OVER" : "ok");
        }
        // Medians that no printed row used, such as a benchmark registered without Compare or one
        // whose partner was filtered out.
        for (const auto& [name, t] : median_)
            if (!shown.count(name))
                std::printf("%-52s %12.0f\n", name.c_str(), t);
        for (const auto& [name, message] : errors_)
            std::printf("%-52s error: %s\n", name.c_str(), message.c_str());
    }

private:
    // Factor to nanoseconds, so that pairs reported in different units can be divided: 1.5 ms
    // becomes 1,500,000.
    static double Scale(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
    // Prefers the median to a single run; -1 cannot be mistaken for a measured time.
    double Time(const std::string& name) const
    {
        if (auto it = median_.find(name); it != median_.end())
            return it->second;
        if (auto it = single_.find(name); it != single_.end())
            return it->second;
        return -1;
    }

    std::map<std::string, double> median_, single_;
    std::map<std::string, std::string> errors_;
};

// Compares just the flag's own length, so "--benchmark_repetitions" also finds
// "--benchmark_repetitions=3".
bool Given(int argc, char** argv, const char* flag)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
            return true;
    return false;
}

}  // namespace

Registered Compare(const std::string& name, Body body, const std::string& baseline, Body baselineBody, double goal)
{
    // Wall-clock time, which the reporter reads, also covers waiting for child processes, as the
    // start-up benchmarks do.
    Registered r{benchmark::RegisterBenchmark(name.c_str(), body)->UseRealTime(), nullptr};
    // Looking up a new name inserts false. When the name is already known, the baselineBody passed
    // here is dropped, so equal baseline names must stand for equal work.
    if (!Names()[baseline]) {
        Names()[baseline] = true;
        r.baseline = benchmark::RegisterBenchmark(baseline.c_str(), baselineBody)->UseRealTime();
    }
    Pairs().push_back({name, baseline, goal});
    return r;
}

}  // namespace bench

int main(int argc, char** argv)
{
    // Owns the text that args points into, so it must live as long as args and stop growing before
    // the pointers are taken.
    std::vector<std::string> extra;
    if (!bench::Given(argc, argv, "--benchmark_repetitions"))
        extra.push_back("--benchmark_repetitions=9");
    if (!bench::Given(argc, argv, "--benchmark_enable_random_interleaving"))
        extra.push_back("--benchmark_enable_random_interleaving=true");
    if (!bench::Given(argc, argv, "--benchmark_min_time"))
        extra.push_back("--benchmark_min_time=0.05");
    if (!bench::Given(argc, argv, "--benchmark_report_aggregates_only"))
        extra.push_back("--benchmark_report_aggregates_only=true");
    std::vector<char*> args(argv, argv + argc);
    for (std::string& e : extra)
        args.push_back(e.data());
    // Counted before the closing null is added, as argc leaves out argv's terminator. Initialize
    // then lowers it by the flags it recognizes, and what remains is checked next.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
