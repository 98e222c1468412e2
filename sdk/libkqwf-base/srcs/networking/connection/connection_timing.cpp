/*
 * Keeps the timer period and the clock in two process-wide atomics, so threads can read them while
 * set() runs. The two are replaced one after the other, not as a pair.
 */
#include "networking/connection/connection_timing.h"

#include <atomic>
#include <ctime>

namespace kqwf {

namespace {

constexpr std::chrono::milliseconds kDefaultPeriod{5000};

int64_t system_now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::atomic<int64_t> g_periodMs{kDefaultPeriod.count()};
std::atomic<ConnectionTiming::Clock> g_clock{&system_now};

} // namespace

std::chrono::milliseconds ConnectionTiming::tick_period()
{
    return std::chrono::milliseconds(g_periodMs.load());
}

int64_t ConnectionTiming::now()
{
    return g_clock.load()();
}

void ConnectionTiming::set(std::chrono::milliseconds period, Clock clock)
{
    // A negative period also falls back to 5000 ms.
    g_periodMs = period.count() > 0 ? period.count() : kDefaultPeriod.count();
    g_clock = clock ? clock : &system_now;
}

} // namespace kqwf
