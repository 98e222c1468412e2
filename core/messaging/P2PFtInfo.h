#pragma once

#include "core/im/P2PChannel.h"

#include <cstdint>
#include <string>

namespace Orvan {

// Status of a direct transfer, either way.
struct P2PFtInfo {
    std::string trans_id;
    int32_t is_folder = 0;
    std::string file_path;
    int64_t file_size = 0;
    int64_t reserved = 0;
    std::string msg_id;
    std::string room_id;
    int32_t state = 0;
    int32_t error = 0;
    double elapsed = 0;
    double speed = 0;
    double percent = 0;
    double file_percent = 0;
    std::string status_text;
};

// Status of a direct transfer this client sends.
struct P2PFtSendInfo : P2PFtInfo {};

// Status of a direct transfer offered to this client; file_path is the offered
// name, with a trailing backslash for a folder.
struct P2PFtRecvInfo : P2PFtInfo {
    stP2PChannel channel;
};

} // namespace Orvan
