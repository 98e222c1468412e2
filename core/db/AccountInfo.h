#pragma once

#include <cstdint>
#include <string>

namespace Orvan {

// One account that has logged in on this computer, a row of 1000.db3.
struct AccountInfo {
    unsigned uid = 0;
    std::string mobile;
    // The remembered password, clear in memory; sealed on disk.
    std::string password;
    // Bit 0 remember the password, bit 1 log in automatically.
    int option = 0;
    int64_t last_time = 0;
};

} // namespace Orvan
