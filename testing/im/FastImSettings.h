#pragma once

#include "core/im/IMClientSettings.h"

namespace ovtest {

// IM session limits short enough that a test's session connects, notices a
// dead peer and ends its threads quickly; the fake servers' certificates name
// "localhost" and the network is always up.
inline IMClientSettings FastImSettings()
{
    IMClientSettings s;
    s.keepAliveTickMs = 10;
    s.ticksPerCheck = 2;
    s.reconnectMaxDelayMs = 160;
    s.connectTimeoutMs = 3000;
    s.authTimeoutMs = 3000;
    s.dispatchWaitMs = 50;
    s.tlsServerName = "localhost";
    s.networkCheck = [] { return true; };
    return s;
}

} // namespace ovtest
