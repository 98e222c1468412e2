#pragma once

// The state (and file row's finished value) of an online transfer that ended well, either way.
inline constexpr int kOnLineDone = 1;
// The file row of an accepted incoming transfer while it runs.
inline constexpr int kOnLineRecvBusy = 21;
