#include "testing/gui/TestClock.h"

#include "common/util/OHelperTime.h"

#include <atomic>

namespace ovtest {
namespace {

std::atomic<int64_t> g_nowMs{0};
// The monotonic clock goes on from the system's at the start and moves with
// the wall clock, so the core's timers measured before the start see no jump.
std::atomic<int64_t> g_tickOffsetMs{0};

int64_t nowMs()
{
    return g_nowMs.load();
}

int64_t tickMs()
{
    return g_nowMs.load() + g_tickOffsetMs.load();
}

const OHelper::ClockSource kClock{&nowMs, &tickMs};

} // namespace

TestClock::TestClock(int64_t wallMs)
{
    g_tickOffsetMs = OHelper::GetTickMs() - wallMs;
    g_nowMs = wallMs;
    OHelper::SetClockSource(&kClock);
    set(wallMs);
}

TestClock::~TestClock()
{
    OHelper::SetClockSource(nullptr);
    OHelper::SetServerTime(OHelper::GetTimeMs());
}

void TestClock::set(int64_t wallMs)
{
    g_nowMs = wallMs;
    OHelper::SetServerTime(wallMs);
}

void TestClock::advance(int64_t ms)
{
    g_nowMs += ms;
}

int64_t TestClock::now() const
{
    return g_nowMs.load();
}

} // namespace ovtest
