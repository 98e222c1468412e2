#pragma once

#include "base/shared/shared_object.h"
#include "sdk/core/sdk_export.h"

namespace ov {
namespace liteapp {

// The local HTTP endpoint through which lite-app pages reach the host.
class OVSDK_API IProxy : public kqwf::ISharedObject {
public:
    IProxy();
    IProxy(const IProxy& other);
    IProxy& operator=(const IProxy& other);
    ~IProxy() override;

    // Listens on 127.0.0.1 with a port the system picks; the port, the same
    // while running, -1 before any start succeeded.
    virtual int start() = 0;
    // Closes the listener; open connections stay.
    virtual void stop() = 0;
    // Answers the request of the pairing text with a JSON body; nothing for a
    // pairing that names no open connection.
    virtual void reply(const char* pairing, int pairing_length, const char* body, int body_length) = 0;
    // The secret of this start (32 hexadecimal digits, empty before the
    // first): the host's pages carry it as "token=<secret>" in the query of
    // every request, or the endpoint refuses them. Valid until the next start.
    virtual const char* token() = 0;
};

} // namespace liteapp
} // namespace ov
