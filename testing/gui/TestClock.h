#pragma once

#include <cstdint>

namespace ovtest {

// The program's clock (OHelper's wall and tick clocks, and the server time that
// relative time texts read) held at a time that the test sets; the tick clock
// starts where the system's stood and moves by as much as the wall clock. The
// system clocks come back when it goes. One at a time.
class TestClock {
public:
    explicit TestClock(int64_t wallMs);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void set(int64_t wallMs);
    void advance(int64_t ms);
    int64_t now() const;
};

} // namespace ovtest
