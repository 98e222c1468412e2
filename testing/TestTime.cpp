/*
 * Stretches test waits by one factor from the environment and polls conditions against the
 * stretched limit.
 */
#include "testing/TestTime.h"

#include <cstdlib>
#include <thread>

namespace ovtest {

int timeoutFactor()
{
    static const int factor = [] {
        const char* value = std::getenv("ORVAN_TEST_TIMEOUT_FACTOR");
        const long n = value ? std::strtol(value, nullptr, 10) : 1;
        // Text that is no number parses as 0 and, like values above 100, falls back to 1.
        return n >= 1 && n <= 100 ? static_cast<int>(n) : 1;
    }();
    return factor;
}

int scaled(int ms)
{
    return ms * timeoutFactor();
}

std::chrono::milliseconds scaled(std::chrono::milliseconds ms)
{
    return ms * timeoutFactor();
}

bool eventually(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + scaled(std::chrono::milliseconds(timeoutMs));
    while (!done()) {
        // One last check, as the condition may have come true during the sleep.
        if (std::chrono::steady_clock::now() > end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace ovtest
