#pragma once

#include "core/im/IMClientSettings.h"
#include "testing/TestTime.h"

namespace ovtest {

// IM session limits short enough that a test's session notices a dead peer
// and ends its threads quickly, with time-outs of the connection and the
// sign-in long enough for a loaded machine; the fake servers' certificates
// name "localhost" and the network is always up.
inline IMClientSettings FastImSettings()
{
    IMClientSettings s;
    s.keepAliveTickMs = 10;
    s.ticksPerCheck = 2;
    s.reconnectMaxDelayMs = 160;
    s.connectTimeoutMs = scaled(10000);
    s.authTimeoutMs = scaled(10000);
    s.dispatchWaitMs = 50;
    s.tlsServerName = "localhost";
    s.networkCheck = [] { return true; };
    return s;
}

} // namespace ovtest
