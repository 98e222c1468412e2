#pragma once

// Header-only: the console reporter of the benchmarks that compare the SDK with
// the raw library doing the same job.

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The library's own reading of --benchmark_color and
// --benchmark_counters_tabular (and their environment variables), which it
// applies to its default reporter only; exported, not declared in its header.
namespace benchmark::internal {
ConsoleReporter::OutputOptions GetOutputOptions(bool force_no_color);
}

namespace orvanbench {

// Runs each benchmark three times, the repetitions of all benchmarks shuffled
// together, so that ours and raw meet the same machine load; flags given on
// the command line win. SIGPIPE is ignored, as in the tests: the fake servers
// write to peers that may have closed first, and the signal would end the
// run before its buffered ratios are printed.
inline void Initialize(int* argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    static std::vector<std::string> flags = {"--benchmark_repetitions=3",
                                             "--benchmark_enable_random_interleaving=true",
                                             "--benchmark_display_aggregates_only=true"};
    static std::vector<char*> args;
    args.assign(argv, argv + 1);
    for (std::string& flag : flags)
        args.push_back(flag.data());
    args.insert(args.end(), argv + 1, argv + *argc);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
}

// Prints every run as the console reporter does and keeps its time per
// iteration and its counters: the median when the benchmark was repeated.
// Colour and tabular counters as the command line asks.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(benchmark::internal::GetOutputOptions(false)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string name = run.run_name.str();
            if (!median && m_medians.count(name))
                continue;
            if (median)
                m_medians[name] = true;
            m_times[name] = run.GetAdjustedRealTime();
            for (const auto& [key, counter] : run.counters)
                m_counters[name][key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time of ours over time of raw; 0 when either did not run.
    double ratio(const std::string& ours, const std::string& raw) const
    {
        const auto mine = m_times.find(ours);
        const auto other = m_times.find(raw);
        if (mine == m_times.end() || other == m_times.end() || other->second <= 0)
            return 0;
        return mine->second / other->second;
    }

    // A counter of ours over the same counter of raw; 0 when either is missing.
    double counterRatio(const std::string& ours, const std::string& raw, const std::string& counter) const
    {
        const double mine = counterOf(ours, counter);
        const double other = counterOf(raw, counter);
        return other > 0 ? mine / other : 0;
    }

    // Time per iteration in the benchmark's unit; 0 when it did not run.
    double time(const std::string& name) const
    {
        const auto found = m_times.find(name);
        return found == m_times.end() ? 0 : found->second;
    }

    double counterOf(const std::string& name, const std::string& counter) const
    {
        const auto run = m_counters.find(name);
        if (run == m_counters.end())
            return 0;
        const auto found = run->second.find(counter);
        return found == run->second.end() ? 0 : found->second;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, std::map<std::string, double>> m_counters;
    std::map<std::string, bool> m_medians;
};

// "label: what 1.23 (goal at most 1.30) met"; nothing when the value is 0.
inline void PrintAgainstGoal(const char* label, const char* what, double value, double goal,
                             const char* unit = "")
{
    if (value <= 0)
        return;
    std::printf("%s: %s %.2f%s (goal at most %.2f%s) %s\n", label, what, value, unit, goal, unit,
                value <= goal ? "met" : "MISSED");
}

} // namespace orvanbench
