#pragma once

#include <chrono>
#include <cstdint>

namespace kqwf {

// The period of the connections' timer and the clock of their idle check;
// five seconds and the system clock unless a test replaces them.
class ConnectionTiming {
public:
    using Clock = int64_t (*)();

    static std::chrono::milliseconds tick_period();
    // Seconds since the epoch.
    static int64_t now();
    // A zero period or a null clock restores the default.
    static void set(std::chrono::milliseconds period, Clock clock);
};

} // namespace kqwf
