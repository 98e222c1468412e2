#pragma once

#include "networking/server_options/server_options.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace ov {
namespace litework {

class ILWEventHandler;

// What the module is told after login. Plain fields, set before requests
// run; executors read them when they build the envelope and connect.
struct ModuleSettings {
    int64_t passport_uid = 0;
    std::string passport_token;
    int64_t passport_expires = 0;
    std::string username; // chat frames only; the envelope does not carry it
    kqwf::ProxyInfo proxy;
    kqwf::ServerAddress server;
    // Never owned; read at the moment of each call.
    std::atomic<ILWEventHandler*> event_handler{nullptr};
};

// The one settings block of the process.
ModuleSettings& module_settings();

} // namespace litework
} // namespace ov
