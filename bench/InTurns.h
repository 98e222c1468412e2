#pragma once

// Header-only: ours and raw timed in turns within one benchmark, so that a
// slower spell of the machine, lasting a repetition or two, does not fall on
// one side only.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace orvanbench {

// Sets the counters "<ours>_us" and "<raw>_us" (microseconds per call) and
// "ratio" (ours over raw time) from the two sides' total times.
inline void SetTurnCounters(benchmark::State& state, const std::string& oursName,
                            std::chrono::steady_clock::duration oursTime, const std::string& rawName,
                            std::chrono::steady_clock::duration rawTime)
{
    const auto perCall = [&](std::chrono::steady_clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters[oursName + "_us"] = perCall(oursTime);
    state.counters[rawName + "_us"] = perCall(rawTime);
    state.counters["ratio"] =
        rawTime.count() > 0 ? static_cast<double>(oursTime.count()) / rawTime.count() : 0;
}

// Each iteration calls ours and raw once, taking turns at going first, and
// times each call on its own. Sets the counters of SetTurnCounters. Each
// side's time includes one clock read (tens of nanoseconds), alike for both.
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
    SetTurnCounters(state, oursName, oursTime, rawName, rawTime);
}

// As TimeInTurns, for calls that time themselves so as to leave their
// preparation out: each returns the steady_clock duration of its timed part.
template <class Ours, class Raw>
void TimeOwnInTurns(benchmark::State& state, const std::string& oursName, Ours&& ours,
                    const std::string& rawName, Raw&& raw)
{
    std::chrono::steady_clock::duration oursTime{};
    std::chrono::steady_clock::duration rawTime{};
    bool oursFirst = true;
    for (auto _ : state) {
        for (const bool isOurs : {oursFirst, !oursFirst})
            (isOurs ? oursTime : rawTime) += isOurs ? ours() : raw();
        oursFirst = !oursFirst;
    }
    SetTurnCounters(state, oursName, oursTime, rawName, rawTime);
}

} // namespace orvanbench
