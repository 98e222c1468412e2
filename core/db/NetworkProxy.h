#pragma once

#include <string>

namespace Orvan {

// The network proxy setting of the installation.
struct NetworkProxy {
    int type = 0; // 0 none, 1 HTTP, 2 SOCKS
    std::string ip;
    int port = 0;
    std::string user;
    std::string password;
};

} // namespace Orvan
