#pragma once

#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// The host program's callbacks. Both may be called from several threads.
class OVSDK_API LiteAppHandler {
public:
    virtual ~LiteAppHandler();

    // A complete request of the local HTTP endpoint, with the pairing text
    // that names its connection.
    virtual void on_request(const char* body, int body_length, const char* connection_json,
                            int connection_json_length) = 0;
    // An event of the module as styled JSON; length in bytes.
    virtual void on_event(const char* event_json, int length) = 0;
};

} // namespace liteapp
} // namespace ov
