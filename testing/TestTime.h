#pragma once

// Upper bounds of the tests' waits. A test waits for an event (a signal, a
// condition, a file, a log line) and gives up only after a bound generous
// for a loaded machine; that bound is multiplied by one factor, taken from the
// environment variable ORVAN_TEST_TIMEOUT_FACTOR (a whole number, 1 when unset
// or not a number), which the sanitizer builds raise for their slower code and
// a slow machine may raise as well.

#include <chrono>
#include <functional>

namespace ovtest {

// The factor of ORVAN_TEST_TIMEOUT_FACTOR, read once; at least 1.
int timeoutFactor();

// ms times the factor.
int scaled(int ms);
std::chrono::milliseconds scaled(std::chrono::milliseconds ms);

// Checks done every few milliseconds until it holds or scaled(timeoutMs) has
// passed; true once it holds. For tests whose threads no event loop drives.
bool eventually(const std::function<bool()>& done, int timeoutMs = 10000);

} // namespace ovtest
