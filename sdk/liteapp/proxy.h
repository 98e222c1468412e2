#pragma once

#include "base/shared/shared_object.h"
#include "sdk/liteapp/iproxy.h"

#include <functional>
#include <memory>
#include <mutex>

namespace ov {
namespace liteapp {

// The local HTTP endpoint; it hands complete requests to the host's callback.
class Proxy : public kqwf::SharedObjectT<IProxy, kqwf::std_deleter<IProxy>> {
public:
    using RequestCallback =
        std::function<void(const char* body, int body_length, const char* pairing, int pairing_length)>;

    // The process-wide endpoint, made with one reference for the process.
    static Proxy* instance();

    // Swaps the callable in; a request being delivered finishes with the old one.
    void set_request_callback(RequestCallback callback);
    // False (and nothing called) while no callback is set.
    bool forward_request(const char* body, int body_length, const char* pairing, int pairing_length);

private:
    Proxy() = default;

    std::mutex m_callbackLock;
    std::shared_ptr<const RequestCallback> m_requestCallback;
};

} // namespace liteapp
} // namespace ov
