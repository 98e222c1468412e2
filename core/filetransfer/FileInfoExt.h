#pragma once

#include <cstdint>
#include <string>

namespace Orvan {

// The progress snapshot of an offline transfer that travels beside its file row.
struct FileInfoExt {
    int32_t reserved1 = 0;
    int32_t mode = 0;  // 0 upload with message, 1 download, 3 upload without message
    int32_t state = 0; // status code, as the file row's finished column
    int64_t transferred = 0;
    double percent = 0;      // 0 to 100
    double elapsed = 0;      // seconds
    double remaining = 0;    // seconds
    double speed = 0;        // bytes per second
    int64_t finish_time = 0; // uploads: seconds since 1970
    int64_t reserved2 = 0;
    int32_t reserved3 = 0;
    std::string msg_id;
    std::string room_id;
    // Why it failed (state 12 or 22; the code is the file row's error_type).
    std::string error_text;
};

} // namespace Orvan
