#pragma once

#include <cstdint>
#include <string>

namespace Orvan {

// Addresses at which the offering side of a peer-to-peer transfer is reached.
struct stP2PChannel {
    std::string wanIp;
    int32_t wanPort = 0;
    std::string lanIp;
    int32_t lanPort = 0;
    std::string turnIp;
    int32_t turnPort = 0;
};

} // namespace Orvan
