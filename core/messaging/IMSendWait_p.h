#pragma once

// How long the messaging sources wait for the server's answer to a sent IM.
inline constexpr int kWaitMs = 15000;
