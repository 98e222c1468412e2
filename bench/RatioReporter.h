#pragma once

// Header-only: the console reporter of the benchmarks that compare the SDK with
// the raw library doing the same job.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace orvanbench {

// Prints every run as the console reporter does and keeps its time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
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

private:
    std::map<std::string, double> m_times;
};

} // namespace orvanbench
