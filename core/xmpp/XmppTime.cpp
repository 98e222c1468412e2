/*
 * Supplies milliseconds from the system's monotonic clock, or from a replacement function held in
 * one atomic pointer.
 */
#include "core/xmpp/XmppTime.h"

#include <atomic>
#include <ctime>

namespace {

std::atomic<XmppClockFn> g_clock{nullptr};

uint64_t monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 345678901 ns give 2345.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

} // namespace

uint64_t XmppTimeMs()
{
    // Loaded once, so the test and the call see the same function.
    XmppClockFn clock = g_clock.load();
    return clock ? clock() : monotonicMs();
}

uint64_t XmppTimeDiff(uint64_t earlier, uint64_t later)
{
    return later - earlier;
}

void XmppTime_SetClock(XmppClockFn clock)
{
    g_clock.store(clock);
}
