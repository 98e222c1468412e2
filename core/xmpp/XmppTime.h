#pragma once

// The library's millisecond clock (monotonic, 64-bit) with a seam for tests.

#include "core/xmpp/XmppTypes.h"

ORVANCORE_API uint64_t XmppTimeMs();
ORVANCORE_API uint64_t XmppTimeDiff(uint64_t earlier, uint64_t later);

// Replaces the clock for tests; none restores the system's monotonic clock.
typedef uint64_t (*XmppClockFn)();
ORVANCORE_API void XmppTime_SetClock(XmppClockFn clock);
