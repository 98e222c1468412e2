#pragma once

// Header-only: ours and raw timed in turns within one benchmark, so that a
// slower spell of the machine, lasting a repetition or two, does not fall on
// one side only.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace orvanbench {

// Each iteration calls ours and raw once, taking turns at going first, and
// times each call on its own. Sets the counters "<ours>_us" and "<raw>_us"
// (microseconds per call) and "ratio" (ours over raw time). Each side's time
// includes one clock read (tens of nanoseconds), alike for both.
template <class Ours, class Raw>
void TimeInTurns(benchmark::State& state, const std::string& oursName, Ours&& ours,
                 const std::string& rawName, Raw&& raw)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration rawTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        auto last = Clock::now();
        for (const bool isOurs : {oursFirst, !oursFirst}) {
            if (isOurs)
                ours();
            else
                raw();
            const auto now = Clock::now();
            (isOurs ? oursTime : rawTime) += now - last;
            last = now;
        }
        oursFirst = !oursFirst;
    }
    const auto perCall = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters[oursName + "_us"] = perCall(oursTime);
    state.counters[rawName + "_us"] = perCall(rawTime);
    state.counters["ratio"] =
        rawTime.count() > 0 ? static_cast<double>(oursTime.count()) / rawTime.count() : 0;
}

} // namespace orvanbench
